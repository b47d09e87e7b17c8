// The single line-scan family: one camera port (process 0) with its board-level trigger
// block in process 1. Its setters are the access layer's bodies over the family's rows, the
// colour routines of area_common (per-colour LUTs in the colour applets) and the line blocks
// of line_common (the sorter forms, the Bayer phase and the sampling rate), with the colour
// state per applet object. Everything else the applets do is their tables.
#include "AppletDefinition.h"
#include "AreaCommon.h"
#include "ImageAccess.h"
#include "LineCommon.h"

void vexa::core::registerFamily(FamilyHooks& hooks) {
    vexa::access::registerImageAccess();
    vexa::area_common::registerAreaCommon();
    vexa::line_common::registerLineCommon();
    hooks.makeState = &vexa::area_common::makeColourState;
}
