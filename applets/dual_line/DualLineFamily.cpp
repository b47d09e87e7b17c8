// The dual line-scan family: the image-access bodies of the access layer, the colour and
// geometry routines of area_common and the line Bayer region and image trigger of
// line_common, with the colour state (per-colour LUTs) per applet object. Everything else
// the applets do is their tables.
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
