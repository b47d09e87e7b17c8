// Stand-in of the board access library: one register store per board.

#include <vexa/host_api.h>
#include <vexa/sim_control.h>

#include <map>
#include <mutex>
#include <utility>

namespace {

// Keeps 64-bit register values in one process-wide map keyed by board handle and register id,
// behind a mutex that the exported functions take on entry. The vexa_hw_ calls count themselves,
// then pass check, which answers a negative id or an injected failure with an error code before
// the map is touched. The simhw_ functions work on the same state from the test side; poke and
// peek bypass both the checks and the counters.
struct Failure {
    int32_t code = 0;
    int32_t which = 0;
};

struct Board {
    std::mutex lock;
    std::map<std::pair<VexaBoardHandle, int32_t>, uint64_t> registers;
    std::map<int32_t, Failure> failures;
    int32_t writes = 0;
    int32_t reads = 0;
};

Board& board() {
    // Allocated once and not deleted, so calls made while static objects are being destroyed still
    // find a live mutex and map.
    static Board* b = new Board;
    return *b;
}

// The caller holds the lock. A failure is keyed by register alone, so it hits that register on
// whatever board is addressed, and it persists until cleared; which is a bit mask that may cover
// both directions.
int32_t check(Board& b, VexaBoardHandle h, int32_t reg, int32_t which) {
    if (h < 0) return SIMHW_E_BAD_BOARD;
    if (reg < 0) return SIMHW_E_BAD_REGISTER;
    auto it = b.failures.find(reg);
    if (it != b.failures.end() && (it->second.which & which)) return it->second.code;
    return 0;
}

} // namespace

extern "C" {

int32_t vexa_hw_writeRegister(VexaBoardHandle h, int32_t registerId, uint32_t low, uint32_t high) {
    Board& b = board();
    std::lock_guard guard(b.lock);
    // Counted before the check, so refused writes count too.
    ++b.writes;
    int32_t result = check(b, h, registerId, SIMHOST_FAIL_SET);
    if (result != 0) return result;
    try {
        b.registers[{h, registerId}] = (uint64_t(high) << 32) | low;
    } catch (...) {
        return SIMHW_E_BAD_REGISTER;
    }
    return 0;
}

int32_t vexa_hw_readRegister(VexaBoardHandle h, int32_t registerId, uint64_t* value) {
    Board& b = board();
    std::lock_guard guard(b.lock);
    ++b.reads;
    int32_t result = check(b, h, registerId, SIMHOST_FAIL_GET);
    if (result != 0) return result;
    if (!value) return SIMHW_E_BAD_REGISTER;
    // A register without an entry reads as 0 here, whereas simhw_peek reports it with -1.
    auto it = b.registers.find({h, registerId});
    *value = it == b.registers.end() ? 0 : it->second;
    return 0;
}

void simhw_reset(void) {
    Board& b = board();
    std::lock_guard guard(b.lock);
    b.registers.clear();
    b.failures.clear();
    b.writes = b.reads = 0;
}

void simhw_poke(VexaBoardHandle h, int32_t registerId, uint64_t value) {
    Board& b = board();
    std::lock_guard guard(b.lock);
    try {
        b.registers[{h, registerId}] = value;
    } catch (...) {
    }
}

int32_t simhw_peek(VexaBoardHandle h, int32_t registerId, uint64_t* value) {
    Board& b = board();
    std::lock_guard guard(b.lock);
    auto it = b.registers.find({h, registerId});
    if (it == b.registers.end() || !value) return -1;
    *value = it->second;
    return 0;
}

void simhw_failRegister(int32_t registerId, int32_t code, int32_t which) {
    Board& b = board();
    std::lock_guard guard(b.lock);
    try {
        if (code == 0) b.failures.erase(registerId);
        else b.failures[registerId] = {code, which};
    } catch (...) {
    }
}

int32_t simhw_writeCount(void) {
    Board& b = board();
    std::lock_guard guard(b.lock);
    return b.writes;
}

int32_t simhw_readCount(void) {
    Board& b = board();
    std::lock_guard guard(b.lock);
    return b.reads;
}

} // extern "C"
