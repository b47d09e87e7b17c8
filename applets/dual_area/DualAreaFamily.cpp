// The dual area-scan family: the image-access bodies of the access layer and the colour
// and geometry routines of area_common, with the colour state (per-colour LUTs) per
// applet object. Everything else the applets do is their tables.
#include "AppletDefinition.h"
#include "AreaCommon.h"
#include "ImageAccess.h"

void vexa::core::registerFamily(FamilyHooks& hooks) {
    vexa::access::registerImageAccess();
    vexa::area_common::registerAreaCommon();
    hooks.makeState = &vexa::area_common::makeColourState;
}
