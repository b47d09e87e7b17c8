#pragma once
// The two module-wide cells of an applet library (one per loaded library, not per
// object): the board handle and the hardware-applet handle of the last successful open.
// A non-zero argument is stored and returned; 0 returns the stored value. Atomic, so that
// opens on several threads and Info may meet without a torn value.
#include <cstdint>

namespace vexa::core {
std::int32_t storeOrGetBoardIndex(std::int32_t value);
std::intptr_t storeOrGetHapHandle(std::intptr_t value);
}  // namespace vexa::core
