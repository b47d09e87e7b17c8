// The single line-scan family: one camera port (process 0) with its board-level trigger
// block in process 1. Its setters are the access layer's bodies over the family's rows, the
// colour routines of area_common (per-colour LUTs in the colour applets) and the line blocks
// of line_common (the sorter forms, the Bayer phase and the sampling rate), with the colour
// state per applet object. Everything else the applets do is their tables.
#include "AppletDefinition.h"
#include "AreaCommon.h"
#include "ImageAccess.h"
#include "LineCommon.h"

// block in process 1. Registration, design-parameter binding, the description trees and the
// design metadata are the shared table-driven steps over the applets' tables; the family
// registers the image-access bodies of the access layer and the colour routines of
// area_common, with the colour state (per-colour LUTs) per applet object.
#include "AppletDefinition.h"
#include "AreaCommon.h"
#include "ImageAccess.h"

void vexa::core::registerFamily(FamilyHooks& hooks) {
    vexa::access::registerImageAccess();
    vexa::area_common::registerAreaCommon();
    vexa::line_common::registerLineCommon();
    hooks.makeState = &vexa::area_common::makeColourState;
}
