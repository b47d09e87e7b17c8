// The single area-scan family: one camera port (process 0) with its area trigger unit in
// process 1. The image-access bodies of the access layer and the colour, geometry and area
// trigger routines of area_common serve it as they serve the dual area-scan family, with
// the area state per applet object; everything else the applets do is their tables.
#include "AppletDefinition.h"
#include "AreaCommon.h"
#include "AreaTrigger.h"
#include "ImageAccess.h"

void vexa::core::registerFamily(FamilyHooks& hooks) {
    vexa::access::registerImageAccess();
    vexa::area_common::registerAreaCommon();
    vexa::area_common::registerAreaTrigger();
    hooks.makeState = &vexa::area_common::makeAreaState;
}
