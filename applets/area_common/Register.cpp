// Registration of this library's bodies, getters, sorter variants and LUT forms by name.
#include "AreaCommon.h"

namespace vexa::area_common {

namespace detail {
void registerColourLut();
void registerTapSorters();
void registerAreaGeometry();
}  // namespace detail

void registerAreaCommon() {
    detail::registerColourLut();
    detail::registerTapSorters();
    detail::registerAreaGeometry();
}

}  // namespace vexa::area_common
