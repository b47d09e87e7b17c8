// Frame rate and pulse-form generators through the exports, on each port of every dual and
// single area-scan applet (the trigger unit in the applet's trigger process, port p on DMA
// index p): the tick counts written (the period and the width whole in a 64-bit cell), the
// ranges, the rule that every generator fits into the frame period, and the downscale and
// phase of a generator.
#include <limits>

#include "TriggerSession.h"

namespace {
using namespace triggertest;

int downscaleId(int n) { return kGenerator0 + 4 * n; }
int phaseId(int n) { return kGenerator0 + 4 * n + 1; }
int delayId(int n) { return kGenerator0 + 4 * n + 2; }
int widthId(int n) { return kGenerator0 + 4 * n + 3; }

class Pulses : public TriggerSession {
protected:
    std::string generator(int port, int n) const {
        return cam(port) + "PulseFormGenerators_PulseFormGenerator" + std::to_string(n) + "_";
    }
    std::string period(int port) const { return cam(port) + "Generators_Generator_MinimumPeriod_Number"; }
    // Every generator of the port with the same downscale, delay and width.
    void allGenerators(int port, int downscale, double delay, double width) {
        for (int n = 0; n < 4; ++n) {
            ASSERT_EQ(set(downscaleId(n), downscale, port), 0);
            ASSERT_EQ(setDouble(delayId(n), delay, port), 0);
            ASSERT_EQ(setDouble(widthId(n), width, port), 0);
        }
    }
};

// The period in whole ticks (truncated) less 9; the range's ends; values outside it leave the
// register and the value as they were.
TEST_P(Pulses, FrameRateWritesThePeriodInTicks) {
    for (int port : ports()) {
        clearJournal();
        EXPECT_EQ(setDouble(kFrameRate, 0.0291038304567337, port), 0);
        EXPECT_EQ(journal(), (std::vector<Write>{{period(port), "4294967287", dma(port)}}));
        EXPECT_EQ(coretest::journalTypes(period(port)), std::vector<int>{2});
        for (double refused : {12500000.5, 0.029, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()}) {
            EXPECT_EQ(setDouble(kFrameRate, refused, port), -6000) << refused;
        }
        EXPECT_EQ(journal().size(), 1u);
        EXPECT_EQ(peek(period(port)), "4294967287");
        EXPECT_DOUBLE_EQ(getDouble(kFrameRate, port), 0.0291038304567337);
    }
}

// The period must be strictly above every generator's width and delay over its downscale.
TEST_P(Pulses, EveryGeneratorFitsIntoTheFramePeriod) {
    struct Case {
        const char* what;
        int downscale;
        double delay, width, frameRate;
        int result;
    } const cases[] = {
        {"start values: a period of exactly 4 us does not fit", 1, 0, 4, 250000, -2079},
        {"start values: just above 4 us", 1, 0, 4, 249999, 0},
        {"downscale 7, width 1 us", 7, 0, 1, 6999999, 0},
        {"downscale 7, width 1 us: 1/7 us does not fit", 7, 0, 1, 7000000, -2079},
        {"no rate at the top of the range fits a written width", 7, 0, 1, 12500000, -2079},
    };
    for (int port : ports()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "port " << port << ": " << c.what);
            ASSERT_EQ(setDouble(kFrameRate, 8.0, port), 0);
            allGenerators(port, c.downscale, c.delay, c.width);
            clearJournal();
            EXPECT_EQ(setDouble(kFrameRate, c.frameRate, port), c.result);
            EXPECT_EQ(journal().size(), c.result == 0 ? 1u : 0u);
            EXPECT_DOUBLE_EQ(getDouble(kFrameRate, port), c.result == 0 ? c.frameRate : 8.0);
        }
    }
}

// Delays in ticks rounded (halves up), at least 1; widths whole, also above 32 bits; the
// getters answer the registers in microseconds.
TEST_P(Pulses, DelayAndWidthTicks) {
    struct Case {
        int id;
        double value;
        const char* register_;
        const char* ticks;
        double reads;
    } const cases[] = {
        {delayId(0), 0, "Delay_Delay_Width", "1", 0.008},
        {delayId(1), 0.004, "Delay_Delay_Width", "1", 0.008},
        {delayId(2), 0.012, "Delay_Delay_Width", "2", 0.016},
        {widthId(3), 1, "Width_Width", "125", 1.0},
        {widthId(1), 4, "Width_Width", "500", 4.0},
        {widthId(0), 35000000, "Width_Width", "4375000000", 35000000.0},
    };
    for (int port : ports()) {
        // A period of about 34.4 s, with downscale 2 room for a width of 35 s.
        ASSERT_EQ(setDouble(kFrameRate, 0.0291038304567337, port), 0);
        for (int n = 0; n < 4; ++n) ASSERT_EQ(set(downscaleId(n), 2, port), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "port " << port << ": " << c.id << "=" << c.value);
            const int n = (c.id - kGenerator0) / 4;
            const std::string design = generator(port, n) + c.register_;
            clearJournal();
            EXPECT_EQ(setDouble(c.id, c.value, port), 0);
            EXPECT_EQ(journal(), (std::vector<Write>{{design, c.ticks, dma(port)}}));
            EXPECT_EQ(peek(design), c.ticks);
            EXPECT_DOUBLE_EQ(getDouble(c.id, port), c.reads);
        }
        for (double refused : {-0.001, 34000000.001, std::numeric_limits<double>::quiet_NaN()})
            EXPECT_EQ(setDouble(delayId(0), refused, port), -6000) << refused;
        for (double refused : {0.999, 68000000.5, -std::numeric_limits<double>::infinity()})
            EXPECT_EQ(setDouble(widthId(0), refused, port), -6000) << refused;
    }
}

// A width or delay that its generator would not fit into the stored frame rate's period is
// refused (-2079) and leaves the register; a register the check cannot read gives the host's
// code.
TEST_P(Pulses, DelayAndWidthMustFitTheFramePeriod) {
    for (int port : ports()) {
        ASSERT_EQ(setDouble(kFrameRate, 8.0, port), 0);  // 125000 us
        allGenerators(port, 1, 0, 4);
        clearJournal();
        EXPECT_EQ(setDouble(widthId(0), 130000, port), -2079);
        EXPECT_EQ(setDouble(delayId(1), 125000, port), -2079);
        EXPECT_TRUE(journal().empty());
        EXPECT_DOUBLE_EQ(getDouble(widthId(0), port), 4.0);
        EXPECT_EQ(setDouble(widthId(0), 120000, port), 0);
        ASSERT_EQ(set(downscaleId(1), 2, port), 0);
        EXPECT_EQ(setDouble(widthId(1), 130000, port), 0);
        EXPECT_EQ(setDouble(delayId(1), 125000, port), 0);
        // A register the check cannot read ends the set with the host's code.
        fail(generator(port, 3) + "Width_Width", -77, SIMHOST_FAIL_GET);
        clearJournal();
        EXPECT_EQ(setDouble(kFrameRate, 7.0, port), -77);
        EXPECT_EQ(setDouble(delayId(3), 1.0, port), -77);
        EXPECT_TRUE(journal().empty());
        EXPECT_DOUBLE_EQ(getDouble(kFrameRate, port), 8.0);
        fail(generator(port, 3) + "Width_Width", 0, SIMHOST_FAIL_GET);
        EXPECT_DOUBLE_EQ(getDouble(delayId(3), port), 0.008);
    }
}

// At the edge of the fit the check judges what the getters will answer: a delay or width
// whose whole ticks do not fit is refused (-2079, nothing written) even when the value
// itself is a hair under the period, and a frame rate is judged as it was set. After each
// case every value read sets again, the others as they are.
TEST_P(Pulses, AtTheEdgeOfTheFitWhatIsReadSetsAgain) {
    struct Case {
        const char* what;
        int id;
        double value;
        int result;
        double reads;
    } const cases[] = {
        {"a width a hair under 125000 us is 125000 us in ticks", widthId(0), 124999.99999999996, -2079, 1.0},
        {"a width half a tick under rounds up to 125000 us", widthId(0), 124999.996, -2079, 1.0},
        {"a width less than half a tick under fits", widthId(0), 124999.995, 0, 124999.992},
        {"a delay a hair under 125000 us is 125000 us in ticks", delayId(1), 124999.99999999996, -2079, 0.008},
        {"a delay less than half a tick under fits", delayId(1), 124999.995, 0, 124999.992},
        {"downscale 2: a width half a tick under 250000 us", widthId(2), 249999.996, -2079, 1.0},
        {"downscale 2: a width less than half a tick under fits", widthId(2), 249999.995, 0, 249999.992},
        {"a rate whose period is a hair above a width of 1.04 us", kFrameRate, 961538.46153846139, 0,
         961538.46153846139},
        {"a rate whose period is 1.04 us", kFrameRate, 961538.4615384615, -2079, 8.0},
    };
    for (int port : ports()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "port " << port << ": " << c.what);
            ASSERT_EQ(setDouble(kFrameRate, 0.0291038304567337, port), 0);  // room for the last case's values
            allGenerators(port, 1, 0, 1);
            ASSERT_EQ(set(downscaleId(2), 2, port), 0);
            ASSERT_EQ(setDouble(widthId(3), 1.04, port), 0);
            ASSERT_EQ(setDouble(kFrameRate, 8.0, port), 0);  // 125000 us
            clearJournal();
            EXPECT_EQ(setDouble(c.id, c.value, port), c.result);
            if (c.result != 0) EXPECT_TRUE(journal().empty());
            EXPECT_EQ(getDouble(c.id, port), c.reads);
            for (int id : {kFrameRate, delayId(0), widthId(0), delayId(1), widthId(1), delayId(2), widthId(2),
                           delayId(3), widthId(3)}) {
                const double read = getDouble(id, port);
                EXPECT_EQ(setDouble(id, read, port), 0) << id << " read " << read;
                EXPECT_EQ(getDouble(id, port), read) << id;
            }
            for (int n = 0; n < 4; ++n) EXPECT_EQ(set(downscaleId(n), get(downscaleId(n), port), port), 0) << n;
        }
    }
}

// From the start values: downscale 2, 200000 Hz (5 us) and width 6 us fit (6 / 2 < 5); going
// back to downscale 1 would not (-2078) and leaves downscale 2.
TEST_P(Pulses, ADownscaleTheGeneratorWouldNotFitIsRefused) {
    for (int port : ports()) {
        allGenerators(port, 1, 0, 4);
        EXPECT_EQ(set(downscaleId(0), 2, port), 0);
        EXPECT_EQ(setDouble(kFrameRate, 200000, port), 0);
        EXPECT_EQ(setDouble(widthId(0), 6, port), 0);
        clearJournal();
        expectSet(downscaleId(0), 1, port, -2078);
        EXPECT_TRUE(journal().empty());
    }
}

// Phase 0 to downscale - 1, written 1-based; downscale from phase + 1 to 7.
TEST_P(Pulses, GeneratorDownscaleAndPhase) {
    for (int port : ports()) {
        const std::string g = generator(port, 2);
        clearJournal();
        expectSet(phaseId(2), 0, port, 0);
        expectSet(downscaleId(2), 4, port, 0);
        expectSet(phaseId(2), 3, port, 0);
        expectSet(phaseId(2), 4, port, -6000);
        expectSet(downscaleId(2), 3, port, -6000);
        for (int refused : {8, 0}) expectSet(downscaleId(2), refused, port, -6000);
        expectSet(phaseId(2), -1, port, -6000);
        EXPECT_EQ(journal(), (std::vector<Write>{{g + "Downscale_SelectedPulse", "1", dma(port)},
                                                 {g + "Downscale_Downscale", "4", dma(port)},
                                                 {g + "Downscale_SelectedPulse", "4", dma(port)}}));
    }
}

INSTANTIATE_TEST_SUITE_P(DualArea, Pulses, ::testing::ValuesIn(areaApplets()), vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleArea, Pulses, ::testing::ValuesIn(singleAreaApplets()), vexa::facts::AppletName());

}  // namespace
