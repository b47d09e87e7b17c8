#pragma once
// Answers of the exported Info function: constant data of the applet's tables, plus the
// module-wide board and design cells of the library.
#include <cstdint>

#include "AppletTables.h"

namespace vexa::core {

// query, index, parameter, value pointer (an int32 result, or the symbolic name for
// 0x1100), address pointer (receives the address of a text or a data block).
int appletInfo(const vexa::tables::AppletTables& tables, int query, std::uint32_t index,
               int parameter, void* value, const void** address);

}  // namespace vexa::core
