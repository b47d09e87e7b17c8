// The software trigger's pause of the area trigger unit inside the test process, on a
// clock of this test: what the exports cannot show.
#include <gtest/gtest.h>

#include <cstdint>

#include "AreaTrigger.h"

namespace {

// --- the software trigger's pause -------------------------------------------------------------

// A clock of this test: every reading is one grain later than the one before.
struct GrainClock {
    static inline std::int64_t grain = 0;
    static inline std::int64_t now = 0;
    static inline int readings = 0;
    static std::int64_t read() {
        ++readings;
        return now += grain;
    }
};

class Pause : public ::testing::Test {
protected:
    void SetUp() override { previous = vexa::area_common::setPauseClock(&GrainClock::read); }
    void TearDown() override { vexa::area_common::setPauseClock(previous); }
    // The time the pause took on the test's clock.
    std::int64_t pause(std::int64_t seconds, std::int32_t nanoseconds, std::int64_t grain) {
        GrainClock::grain = grain;
        GrainClock::now = 0;
        GrainClock::readings = 0;
        vexa::area_common::sleepForInterval({seconds, nanoseconds});
        return GrainClock::now - grain;  // from the first reading to the last
    }
    vexa::area_common::SteadyNanoseconds previous = nullptr;
};

// It waits the whole microseconds asked and returns at the first reading past them: never
// later than asked by more than one grain of the clock.
TEST_F(Pause, WaitsWhatWasAskedWithinOneGrain) {
    struct Case {
        std::int64_t seconds;
        std::int32_t nanoseconds;
        std::int64_t grain;
        std::int64_t asked;  // ns
    } const cases[] = {
        {1, 500000000, 3000000, 1500000000},
        {0, 1234567, 7, 1234000},
        {0, 2500, 700, 2000},  // the part below a microsecond is dropped
        {0, 999, 1000, 0},
        {0, 80, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s " << c.nanoseconds << " ns, grain " << c.grain);
        const std::int64_t took = pause(c.seconds, c.nanoseconds, c.grain);
        EXPECT_GE(took, c.asked);
        EXPECT_LE(took, c.asked + c.grain);
    }
    pause(0, 80, 1);
    EXPECT_EQ(GrainClock::readings, 2);  // nothing to wait: the start and one look
}

// The clock the pause uses by default is steady and the wait real.
TEST(PauseClock, TheDefaultClockWaits) {
    const auto steady = vexa::area_common::setPauseClock(nullptr);
    const std::int64_t start = steady();
    vexa::area_common::sleepForInterval({0, 2000000});
    EXPECT_GE(steady() - start, 2000000);
}

}  // namespace
