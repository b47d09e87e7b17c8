/*
 * Holds two atomic cells shared by the whole module. Since zero means "read", a stored handle can
 * be replaced but not reset to zero here.
 */
#include "ModuleCells.h"

#include <atomic>

namespace vexa::core {
namespace {
std::atomic<std::int32_t> boardCell{0};
std::atomic<std::intptr_t> hapCell{0};
}  // namespace

std::int32_t storeOrGetBoardIndex(std::int32_t value) {
    if (value != 0) {
        boardCell.store(value);
        return value;
    }
    return boardCell.load();
}

std::intptr_t storeOrGetHapHandle(std::intptr_t value) {
    if (value != 0) {
        hapCell.store(value);
        return value;
    }
    return hapCell.load();
}
}  // namespace vexa::core
