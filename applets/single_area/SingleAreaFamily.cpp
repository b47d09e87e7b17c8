// The single area-scan family: one camera port (process 0) with its area trigger unit in
// process 1. Registration, design-parameter binding, the description trees and the design
// metadata are the shared table-driven steps over the applets' tables.
//
// Its setters are those of the dual area-scan family, instantiated for one port by the
// family's rows (families/single_area/setters.csv, the applets' differences) and access
// constants: the image-access bodies of the access layer, the geometry, sorter, Bayer phase
// and colour routines of area_common and its area trigger unit (trigger process and port
// count from the manifest), and the line sorters of line_common for the Full applets.
#include "AppletDefinition.h"
#include "AreaCommon.h"
#include "AreaTrigger.h"
#include "ImageAccess.h"
#include "LineCommon.h"

void vexa::core::registerFamily(FamilyHooks& hooks) {
    vexa::access::registerImageAccess();
    vexa::area_common::registerAreaCommon();
    vexa::area_common::registerAreaTrigger();
    vexa::line_common::registerLineCommon();
    hooks.makeState = &vexa::area_common::makeAreaState;
}
