// Registration of this library's bodies and sorter variants by name.
#include "LineCommon.h"

namespace vexa::line_common {

namespace detail {
void registerLineSorters();
void registerLineBayer();
void registerLineRegionTrigger();
}  // namespace detail

void registerLineCommon() {
    detail::registerLineSorters();
    detail::registerLineBayer();
    detail::registerLineRegionTrigger();
}

}  // namespace vexa::line_common
