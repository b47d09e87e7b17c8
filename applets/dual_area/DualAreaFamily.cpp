// The dual area-scan family: the image-access bodies of the access layer and the colour,
// geometry and area trigger routines of area_common, with the area state (per-colour LUTs,
// the trigger unit's instance) per applet object. Everything else the applets do is their
// tables.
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
