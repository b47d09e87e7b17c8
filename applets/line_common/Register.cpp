// Registration of this library's bodies and sorter variants by name.
#include "LineCommon.h"

namespace vexa::line_common {

namespace detail {
void registerLineSorters();
}  // namespace detail

void registerLineCommon() { detail::registerLineSorters(); }

}  // namespace vexa::line_common
