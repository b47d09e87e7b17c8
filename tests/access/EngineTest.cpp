// The access layer inside the test process: the gray applet's tables and rows on an applet
// object started against the host stand-in, for the conversion helpers, the multi-register
// writers, the binding of unresolved names and the swallowing of failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "AccessLayer.h"
#include "AppletSession.h"
#include "FgPxWrapperImpl.h"
#include "LogCapture.h"
#include "ParameterInfoTable.h"
#include "PortParameters.h"
#include "StartUp.h"
#include "vexa/sim_control.h"

using namespace vexa::access;
using coretest::readJournal;
using coretest::Write;

namespace {

// Runs the access layer's functions directly and compares what reached the simulated host, whose
// journal lists the writes in order. The fixture joins the gray tables, a handler table built once
// per process and the family steps into a definition, then starts an applet from it. Tests steer
// the code through the object's shadow cells and access state, and arm failures in the host by
// parameter name. Journal and host state are shared by the whole process, so tests clear the
// journal between steps and destroy the object before they reset the host.
const vexa::core::ParameterHandlers& handlers() {
    static const vexa::core::ParameterHandlers h = [] {
        vexa::core::ParameterHandlers r;
        registerAccessLayer(r, coretest::grayApplet().accessRows());
        vexa::core::addShadowGetters(r, coretest::grayApplet().tables());
        return r;
    }();
    return h;
}

// Sets the two hooks that the access layer supplies: one makes the object's access state, the
// other resolves its design names to ids. The remaining members keep their defaults.
vexa::core::FamilySteps steps() {
    vexa::core::FamilySteps s;
    s.makeState = &makeAccessState;
    s.retrievePxParameterIds = &retrievePxParameterIds;
    return s;
}

class AccessEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument makes the build directory replace a value inherited from the
        // environment, and it is set before the applet starts.
        setenv("VEXADIR5", VEXA_BUILD_DIR, 1);
        definition = std::make_unique<vexa::core::AppletDefinition>(
            vexa::core::AppletDefinition{tables, handlers(), steps()});
        // Starts at 1, so the check for 0 below also proves that startApplet wrote the code.
        int error = 1;
        object.reset(vexa::core::startApplet(*definition, 0, &error, 1));
        ASSERT_EQ(error, 0);
        applet = dynamic_cast<FgPxWrapperImpl*>(object.get());
        ASSERT_NE(applet, nullptr);
        // Drops what the start itself wrote, so a test's journal holds just the writes of its own
        // calls.
        simhost_clearJournal();
    }
    void TearDown() override {
        // The object goes first, so its destructor still meets the host state it ran with.
        object.reset();
        simhost_reset();
    }
    std::vector<Write> journal() { return readJournal(); }

    // Members are destroyed in reverse order: the object, then the definition, then these tables.
    // Keep this order, so that no member outlives what it was built from.
    vexa::tables::AppletTables tables = coretest::grayApplet().tables();
    std::unique_ptr<vexa::core::AppletDefinition> definition;
    std::unique_ptr<FgPxWrapper> object;
    FgPxWrapperImpl* applet = nullptr;
};

const std::string P0 = "Device1_Process0_";
const std::string P1 = "Device1_Process1_";
const std::string kSorter = "Buffer_0_TapGeometrySorter_";

// The names and results of the host's journal, in write order.
std::pair<std::vector<std::string>, std::vector<int>> journalOutcomes() {
    std::pair<std::vector<std::string>, std::vector<int>> out;
    for (const SimHostWrite& w : coretest::journalEntries()) {
        out.first.push_back(w.name);
        out.second.push_back(w.result);
    }
    return out;
}

// Builds the expected journal of one sorter call: seven fixed writes, then one per entry of
// selects, so 16 selects make 23 writes. Comparing whole vectors checks the order of the writes as
// well as their values, and dma is expected on all of them.
std::vector<Write> sorterWrites(const std::string& prefix, std::uint32_t dma, int sensorWidth,
                                int vantage, int tapWidth, int tapCount, int dummy,
                                const std::string& order, const std::string& mirror,
                                const std::vector<int>& selects) {
    std::vector<Write> w = {{prefix + kSorter + "SensorWidth", std::to_string(sensorWidth), dma},
                            {prefix + kSorter + "TranslateVantagePoint_Value", std::to_string(vantage), dma},
                            {prefix + kSorter + "TapWidth", std::to_string(tapWidth), dma},
                            {prefix + kSorter + "TapCount", std::to_string(tapCount), dma},
                            {prefix + kSorter + "DummyTaps", std::to_string(dummy), dma},
                            {prefix + kSorter + "TapOrder", order, dma},
                            {prefix + kSorter + "ReferenceTapMirror_Field", mirror, dma}};
    for (std::size_t k = 0; k < selects.size(); ++k)
        w.push_back({prefix + kSorter + "ParallelResort_Select" + std::to_string(k) + "_Select_Value",
                     std::to_string(selects[k]), dma});
    return w;
}

}  // namespace

TEST(AccessConversions, CameraTypesDecodeOrThrow) {
    struct Case {
        std::int32_t code;
        int bits;
        bool three;
    };
    for (const Case c : {Case{120, 8, false}, Case{500, 8, true}, Case{218, 10, true}, Case{16, 16, false}}) {
        std::int32_t bits = 0;
        // Starts as the opposite of the expected answer, so a decoder that leaves the flag
        // unwritten fails the test.
        bool three = !c.three;
        decodeCameraLinkCamType(c.code, &bits, &three);
        EXPECT_EQ(bits, c.bits) << c.code;
        EXPECT_EQ(three, c.three) << c.code;
    }
    // Codes outside the decoder's table throw -2031, and bits keeps its 99: the failure comes
    // before that output is written.
    for (const std::int32_t code : {7, 18, 309, 501}) {
        std::int32_t bits = 99;
        EXPECT_EQ([&] {
            try {
                decodeCameraLinkCamType(code, &bits, nullptr);
            } catch (int e) {
                return e;
            }
            return 0;
        }(), -2031) << code;
        EXPECT_EQ(bits, 99);
    }
}

namespace {
// Turns the access layer's way of failing, a thrown int, into a return value that can be compared,
// with 0 for a normal return. Exceptions of other types pass through and fail the test.
int codeOf(auto&& f) {
    try {
        f();
    } catch (int e) {
        return e;
    }
    return 0;
}
}  // namespace

TEST(AccessConversions, RegionChecksDoNotWrap) {
    // The result is the end of the region: 40000 + 9140 = 49140 is accepted, while an end of 49144
    // is refused.
    EXPECT_EQ(checkXOffsetAndWidth(0, 0, 40000, 9140), 49140u);
    EXPECT_EQ(codeOf([] { checkXOffsetAndWidth(0, 0, 40000, 9144); }), -6000);
    // With these leading arguments the bound is 4096: 96 + 4000 fills it exactly, and 96 + 4004 =
    // 4100 exceeds it.
    EXPECT_EQ(checkXOffsetAndWidth(1, 4096, 96, 4000), 4096u);
    EXPECT_EQ(codeOf([] { checkXOffsetAndWidth(1, 4096, 96, 4004); }), -6000);
    // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits; it must fail.
    EXPECT_EQ(codeOf([] { checkXOffsetAndWidth(0, 0, 0xFFFFFFF0u, 0x20); }), -6000);
    // The height is bounded by itself at 16777215, which is 2^24 - 1. A large offset does not
    // count against it, and one line more is refused even at offset 0.
    EXPECT_EQ(codeOf([] { checkYOffsetAndHeight(0, 0, 123456789, 16777215); }), 0);
    EXPECT_EQ(codeOf([] { checkYOffsetAndHeight(0, 0, 0, 16777216); }), -6000);
}

TEST(AccessConversions, GammaLutCases) {
    std::vector<std::int32_t> lut(4096);
    // Twelve bits in and out give 4096 entries. With gain 1, gamma 1 and offset 0 the table is the
    // identity, the baseline for the cases below.
    buildGammaLut(lut.data(), 12, 12, 1.0, 1.0, 0.0, 0);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(lut[static_cast<std::size_t>(i)], i);
    // The last argument inverts the table: entry i becomes 4095 - i.
    buildGammaLut(lut.data(), 12, 12, 1.0, 1.0, 0.0, 1);
    EXPECT_EQ(lut[0], 4095);
    EXPECT_EQ(lut[4095], 0);
    // The offset is a fraction of full scale: -0.5 takes away 2047.5. Entry 2047 would be -0.5 and
    // is clamped to 0; entry 4095 gives 2047.5, which rounds up to 2048.
    buildGammaLut(lut.data(), 12, 12, 1.0, 1.0, -0.5, 0);
    EXPECT_EQ(lut[2047], 0);
    EXPECT_EQ(lut[4095], 2048);
    // Gain 4 turns 1023 into 4092, but 1024 into 4096, one above the maximum, so it is clamped to
    // 4095.
    buildGammaLut(lut.data(), 12, 12, 4.0, 1.0, 0.0, 0);
    EXPECT_EQ(lut[1023], 4092);
    EXPECT_EQ(lut[1024], 4095);
    // Gamma 0 and negative gammas: infinite or huge exponents are clamped, not converted.
    buildGammaLut(lut.data(), 12, 12, 1.0, 0.0, 0.0, 0);
    // The exponent is infinite here: a fraction below 1 falls to 0, even for entry 4094, while the
    // last entry is exactly 1 and stays at full scale.
    EXPECT_EQ(lut[0], 0);
    EXPECT_EQ(lut[4094], 0);
    EXPECT_EQ(lut[4095], 4095);
    buildGammaLut(lut.data(), 12, 12, 1.0, -1.0, 0.0, 0);
    EXPECT_EQ(lut[0], 4095);  // 0^-1 is infinite
    EXPECT_EQ(lut[4095], 4095);
    // NaN, which no setter takes, counts as above the maximum, whichever argument holds it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::tuple<double, double, double> nans[] = {{nan, 1.0, 0.0}, {1.0, nan, 0.0}, {1.0, 2.0, nan}};
    for (const auto& [gain, gamma, offset] : nans) {
        buildGammaLut(lut.data(), 12, 12, gain, gamma, offset, 0);
        EXPECT_EQ(std::count(lut.begin(), lut.end(), 4095), 4096) << gain << " " << gamma << " " << offset;
        // Inversion comes after the clamping: NaN has already become 4095, so the inverted table
        // holds 0 throughout.
        buildGammaLut(lut.data(), 12, 12, gain, gamma, offset, 1);
        EXPECT_EQ(std::count(lut.begin(), lut.end(), 0), 4096) << gain << " " << gamma << " " << offset;
    }
}

TEST_F(AccessEngine, TapGeometrySorterWriteLists) {
    // Two taps share the sensor width, so 4096 gives a tap width of 2048.
    writeTapGeometrySorter(*applet, 0, 34603008, 4096, 0, 0, 0, 1024, 0, 1);
    EXPECT_EQ(journal(), sorterWrites(P0, 0, 4096, 0, 2048, 2, 0, "[0]0,1,2,3", "[0]0,0,0,0",
                                      {0, 2, 4, 6, 1, 3, 5, 7, 8, 10, 12, 14, 9, 11, 13, 15}));
    simhost_clearJournal();
    // Vantage 1 mirrors the layout: the first two taps swap places and get their mirror flags, and
    // the selects run backwards within each group of four, 0,2,4,6 becoming 6,4,2,0.
    writeTapGeometrySorter(*applet, 1, 34603008, 4096, 0, 1, 0, 1024, 0, 1);
    EXPECT_EQ(journal(), sorterWrites(P1, 1, 4096, 1, 2048, 2, 0, "[0]1,0,2,3", "[0]1,1,0,0",
                                      {6, 4, 2, 0, 7, 5, 3, 1, 14, 12, 10, 8, 15, 13, 11, 9}));
    simhost_clearJournal();
    // Three taps do not divide 4000 evenly: the tap width is cut to 1333, and one dummy tap brings
    // the count to 4. The sensor width written is therefore not the 4000 passed in but 5344, which
    // has room for 4 * 1333 = 5332.
    writeTapGeometrySorter(*applet, 0, 51380224, 4000, 0, 0, 0, 8, 0, 1);
    const auto threeTap = journal();
    ASSERT_EQ(threeTap.size(), 23u);
    EXPECT_EQ(threeTap[0].value, "5344");
    EXPECT_EQ(threeTap[2].value, "1333");
    EXPECT_EQ(threeTap[3].value, "4");
    EXPECT_EQ(threeTap[4].value, "1");
    simhost_clearJournal();
    // With a single tap the width follows the region instead of the sensor: 100 + 1001 = 1101, and
    // the sensor width is that end rounded up to 1104.
    writeTapGeometrySorter(*applet, 0, 17825792, 4096, 0, 0, 100, 1001, 0, 1);
    EXPECT_EQ(journal()[2].value, "1101");
    EXPECT_EQ(journal()[0].value, "1104");
    simhost_clearJournal();
    // An unknown vantage point and an unknown format are both refused before the first write, so
    // the hardware is never left with half a list.
    EXPECT_EQ(codeOf([&] { writeTapGeometrySorter(*applet, 0, 17825792, 4096, 0, 2, 0, 8, 0, 1); }), -6000);
    EXPECT_EQ(codeOf([&] { writeTapGeometrySorter(*applet, 0, 12345, 4096, 0, 0, 0, 8, 0, 1); }), -6000);
    EXPECT_TRUE(journal().empty());
}

TEST_F(AccessEngine, BitShiftWithSixteenOutputBits) {
    accessState(*applet).maxOutputBits = {16, 16};
    struct Case {
        int custom, mode, bits, result;
        const char* shift;
    };
    // Mode 2 takes the custom shift plus 8, which must land in 0 to 15: -8 gives 0 and 7 gives 15,
    // while -9 and 8 are refused. Mode 1 fills up to the 16 output bits, so 14 bits shift by 2. A
    // mode outside the list gives -2031 instead of the range error.
    const Case cases[] = {{0, 0, 8, 0, "8"},     {0, 0, 14, 0, "4"},     {0, 1, 14, 0, "2"},
                          {-8, 2, 8, 0, "0"},    {-9, 2, 8, -6000, nullptr}, {7, 2, 8, 0, "15"},
                          {8, 2, 8, -6000, nullptr}, {0, 3, 8, -2031, nullptr}};
    for (const Case& c : cases) {
        simhost_clearJournal();
        EXPECT_EQ(codeOf([&] { writeBitAlignmentShift(*applet, 1, c.custom, c.mode, c.bits); }), c.result);
        const auto w = journal();
        // A null shift marks a refused case, which must not have written anything.
        if (c.shift == nullptr) {
            EXPECT_TRUE(w.empty());
            continue;
        }
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0], (Write{P1 + "OutputFormat_DynamicShift_Shift_Value", c.shift, 1}));
    }
}

TEST_F(AccessEngine, SimulatorGeometryAndAppliedWidth) {
    std::int32_t width = 0;
    std::int32_t id = 30102;
    ASSERT_EQ(applet->getParameterWithType(id, &width, 0, 2), 0);
    EXPECT_EQ(width, 1024);
    // The width is written in granules of 3 pixels, rounded up: 1000 becomes 334. The getter
    // reports the applied width, 334 * 3 = 1002, and not the requested one.
    writeCameraSimulatorWidth(*applet, 0, 1000, 0);
    EXPECT_EQ(journal(), (std::vector<Write>{{P0 + "CameraSimulator_Size_ImageWidth", "334", 0},
                                             {P0 + "CameraSimulator_LineGap_Number", "334", 0}}));
    ASSERT_EQ(applet->getParameterWithType(id, &width, 0, 2), 0);
    EXPECT_EQ(width, 1002);
    simhost_clearJournal();
    // Width and gap are judged together: 65535 + 3 is too much. Both refusals leave the journal
    // empty.
    EXPECT_EQ(codeOf([&] { writeCameraSimulatorWidth(*applet, 1, 65535, 3); }), -6000);
    EXPECT_EQ(codeOf([&] { writeCameraSimulatorHeight(*applet, 1, 65536, 1); }), -6000);
    EXPECT_TRUE(journal().empty());
    // The image height register takes the height plus the gap, 1000 + 24 = 1024, and the gap
    // register takes the height itself.
    writeCameraSimulatorHeight(*applet, 1, 1000, 24);
    EXPECT_EQ(journal(), (std::vector<Write>{{P1 + "CameraSimulator_Size_ImageHeight", "1024", 1},
                                             {P1 + "CameraSimulator_FrameGap_Number", "1000", 1}}));
    EXPECT_DOUBLE_EQ(computeCameraSimulatorPixelFrequency(*applet, 0, 1), 375.0);
}

TEST_F(AccessEngine, ImageTriggerWindow) {
    shadowOf(*applet, 0, 110067).integer = 500;  // FG_IMGTRIGGER_ASYNC_HEIGHT
    // In mode 8 the length comes from the shadow value set above, not from an argument. The offset
    // goes to 0 before the length is written and gets its 7 afterwards, so the new length never
    // meets the old offset.
    writeImageTriggerWindow(*applet, 0, 7, 1000, 8);
    const std::string t = P0 + "Trigger_Trigger_";
    EXPECT_EQ(journal(), (std::vector<Write>{{t + "YOffset", "0", 0},
                                             {t + "YLength", "500", 0},
                                             {t + "YOffset", "7", 0},
                                             {P0 + "ImageHeight_ImageHeight", "1000", 0}}));
    simhost_clearJournal();
    // Mode 9 ignores the 500 in the shadow and writes the largest 24-bit length.
    writeImageTriggerWindow(*applet, 0, 0, 1000, 9);
    EXPECT_EQ(journal()[1].value, "16777215");
    simhost_clearJournal();
    // A mode without a window is refused before the first write.
    EXPECT_EQ(codeOf([&] { writeImageTriggerWindow(*applet, 0, 0, 1000, 1); }), -6000);
    EXPECT_TRUE(journal().empty());
}

TEST_F(AccessEngine, ClearThrowFlagSwallowsFailuresAndRestoresTheShadow) {
    const auto setter = handlers().setter(8112);  // FG_LINETRIGGERINSRC
    ASSERT_NE(setter, nullptr);
    vexa::core::SetValue v;
    // The first failure is the value itself. The same call is made with the flag off and on: off,
    // the failure disappears; on, it arrives as an int.
    v.int32 = 99;  // not in the list
    EXPECT_NO_THROW(setter(*applet, 8112, 0, v, false));
    EXPECT_THROW(setter(*applet, 8112, 0, v, true), int);
    // The second failure comes from the host instead, for a value the setter passes on. By then
    // the shadow may hold the new value, so the test checks that the old one is back.
    simhost_failParameter((P0 + "Trigger_Trigger_LineTrgInSourceA").c_str(), -2031, SIMHOST_FAIL_SET);
    const auto before = shadowOf(*applet, 0, 8112).integer;
    v.int32 = 3;
    EXPECT_NO_THROW(setter(*applet, 8112, 0, v, false));
    EXPECT_EQ(shadowOf(*applet, 0, 8112).integer, before);
}

TEST_F(AccessEngine, AccessorsRefuseNullValuesWithoutCallingTheHost) {
    // The last argument decides how a failure is reported, thrown or returned; the code is -2070
    // either way.
    EXPECT_EQ(codeOf([&] { writeDesign(*applet, 159, nullptr, 0, 5, true); }), -2070);
    EXPECT_EQ(writeDesign(*applet, 159, nullptr, 0, 5, false), -2070);
    EXPECT_TRUE(journal().empty());
    const std::int32_t v = 1;
    // A code of the host's own comes through unchanged, again both thrown and returned.
    simhost_failParameter((P0 + "Trigger_Trigger_ExsyncEnable").c_str(), 77, SIMHOST_FAIL_SET);
    EXPECT_EQ(codeOf([&] { writeDesign(*applet, 132, &v, 0, 2, true); }), 77);
    EXPECT_EQ(writeDesign(*applet, 132, &v, 0, 2, false), 77);
}

// A text getter hands back the whole text or refuses it (-6000): the string gets' scratch
// buffer holds 655,360 characters, and a longer text is never cut to fit.
TEST_F(AccessEngine, TextGettersHandBackWholeTextsOrRefuseThem) {
    constexpr std::size_t kLimit = FgPxWrapperImpl::kStringBufferSize;
    ASSERT_EQ(kLimit, 655360u);
    // The two texts sit on either side of the limit: one fills it exactly and the other is a
    // single character longer.
    const std::string fits(kLimit, 'a'), tooLong(kLimit + 1, 'b');
    // Two characters more than the limit leave room for the longer text and its terminator, so a
    // getter that wrongly copied it would fail the checks without overrunning the buffer.
    std::vector<char> out(kLimit + 2, 'z');

    copyTextOut(out.data(), fits.c_str());
    EXPECT_EQ(std::string(out.data()), fits);
    out[0] = 'z';
    EXPECT_EQ(codeOf([&] { copyTextOut(out.data(), tooLong.c_str()); }), -6000);
    EXPECT_EQ(out[0], 'z');  // nothing written

    // Through the typed road, the text rows' getters (FG_LUT_SAVE_FILE).
    constexpr std::int32_t kSaveFile = 110021;
    for (const std::string* text : {&fits, &tooLong}) {
        const bool whole = text->size() <= kLimit;
        shadowOf(*applet, 0, kSaveFile).text = *text;
        // Starts as null, so the refused case can show that no pointer was handed out.
        char* copy = nullptr;
        EXPECT_EQ(applet->getParameterWithType(kSaveFile, &copy, 0, 22), whole ? 0 : -6000);
        if (whole) {
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(std::string(copy), *text);
            // The copy belongs to the caller until it is given back through the applet with the
            // same id, port and type.
            EXPECT_EQ(applet->freeParameterStringWithType(kSaveFile, copy, 0, 22), 0);
        } else {
            EXPECT_EQ(copy, nullptr);  // no copy handed out
        }
    }
}

// The cached getter of a text kept as a current value does the same.
TEST(AccessTextGetters, CachedTextGetterRefusesWhatItCannotHandBackWhole) {
    setenv("VEXADIR5", VEXA_BUILD_DIR, 1);
    handlers();  // the access layer's rows, which the object's state reads
    constexpr std::int32_t kSaveFile = 110021;
    vexa::tables::AppletTables tables = coretest::grayApplet().tables();
    std::vector<vexa::tables::StartValue> starts(tables.startValues.begin(), tables.startValues.end());
    // Changes the row of this one id in a copy of the start values. This has to precede
    // addShadowGetters, which derives its getters from the tables it is given.
    for (auto& start : starts)
        if (start.id == kSaveFile) start.requested = false;
    tables.startValues = starts;
    // Holds nothing but shadow getters, so the getter found below cannot be the access layer's own
    // for this id.
    vexa::core::ParameterHandlers cached;
    vexa::core::addShadowGetters(cached, tables);
    const auto getter = cached.getter(kSaveFile);
    ASSERT_NE(getter, nullptr);
    vexa::core::AppletDefinition definition{tables, cached, steps()};
    int error = 1;
    std::unique_ptr<FgPxWrapper> object(vexa::core::startApplet(definition, 0, &error, 1));
    ASSERT_EQ(error, 0);
    // Casting to a reference throws when the type does not match, so no null check is needed here.
    auto& applet = dynamic_cast<FgPxWrapperImpl&>(*object);
    constexpr std::size_t kLimit = FgPxWrapperImpl::kStringBufferSize;
    std::vector<char> out(kLimit + 2, 'z');
    applet.portShadow(0).cell(kSaveFile).text = std::string(kLimit, 'a');
    EXPECT_EQ(codeOf([&] { getter(applet, kSaveFile, 0, out.data(), 2); }), 0);
    EXPECT_EQ(std::strlen(out.data()), kLimit);
    out[0] = 'z';
    applet.portShadow(0).cell(kSaveFile).text = std::string(kLimit + 1, 'b');
    EXPECT_EQ(codeOf([&] { getter(applet, kSaveFile, 0, out.data(), 2); }), -6000);
    EXPECT_EQ(out[0], 'z');
    // There is no fixture to clean up, so the test keeps the fixture's order itself: the object
    // first, then the host.
    object.reset();
    simhost_reset();
}

TEST(AccessBindingUnresolved, EveryUnresolvedNameIsLoggedOnceInOrder) {
    setenv("VEXADIR5", VEXA_BUILD_DIR, 1);
    // Capturing begins before the applet starts, because the messages under test are logged during
    // the start.
    coretest::LogCapture log;
    ASSERT_TRUE(log.available());
    static const char* const kNames[] = {"No_Such_Parameter_A", "No_Such_Parameter_B"};
    vexa::tables::AppletTables tables = coretest::grayApplet().tables();
    // Replaces the whole list of design names, so the applet has just these two to bind and both
    // fail. The start must still succeed.
    tables.designParameterNames = kNames;
    const vexa::core::AppletDefinition definition{tables, handlers(), steps()};
    int error = 1;
    std::unique_ptr<FgPxWrapper> object(vexa::core::startApplet(definition, 0, &error, 1));
    ASSERT_EQ(error, 0);
    ASSERT_NE(object, nullptr);
    std::vector<std::string> texts;
    // Matches the beginning of the text and so skips unrelated records. Comparing the collected
    // vector then catches a repeated message as well as a wrong order.
    for (const auto& r : log.records())
        if (r.text.rfind("cannot retrieve PX id", 0) == 0) {
            EXPECT_EQ(r.level, 4u);
            texts.push_back(r.text);
        }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "cannot retrieve PX id for PX parameter: 'No_Such_Parameter_A'",
                         "cannot retrieve PX id for PX parameter: 'No_Such_Parameter_B'"}));
    auto* impl = dynamic_cast<FgPxWrapperImpl*>(object.get());
    ASSERT_NE(impl, nullptr);
    // Unresolved names keep a place with id 0, so indexes into the id list still match the name
    // list.
    EXPECT_EQ(impl->pxParameterIds, (std::vector<std::int32_t>{0, 0}));
    object.reset();
    simhost_reset();
}

// A simulator set that fails writes back what it wrote, in reverse order, and puts back the
// applied geometry; a write-back that fails too is logged at level 4 and the simulator
// maxima are then published again (the width's record here), which they are not otherwise.
TEST_F(AccessEngine, FailedSimulatorSetWritesBackAndAFailedWriteBackRepublishesTheMaxima) {
    coretest::LogCapture log;
    ASSERT_TRUE(log.available());
    ParameterInfoNode widthRecord{};
    widthRecord.kind = PARAMINFO_UINT32;
    // The map holds the width's record alone, so its maximum is what shows whether the maxima were
    // published.
    applet->parameterInfoByProcess[0] = {{30102, &widthRecord}};  // FG_CAMERASIMULATOR_WIDTH
    const std::string imageWidth = P0 + "CameraSimulator_Size_ImageWidth";
    const std::string lineGap = P0 + "CameraSimulator_LineGap_Number";
    const std::string widthBefore = simhost_peekValue(imageWidth.c_str());
    const std::string gapBefore = simhost_peekValue(lineGap.c_str());
    const auto geometry = accessState(*applet).simulator[0];

    struct Case {
        bool writeBackFails;
        std::vector<int> results;           // of the journal's writes
        std::uint32_t publishedMaximum;     // of the width's record afterwards
        bool logged;
    };
    // The results are two writes followed by two write-backs. In the second case the first
    // write-back, that of the line gap, is refused, and the image width is still written back
    // after it.
    const Case cases[] = {
        {false, {0, 0, 0, 0}, 7, false},
        {true, {0, 0, -4711, 0}, 65535, true},  // the last whole granule of 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writeBackFails ? "write-back refused" : "write-back taken");
        // A marker no real maximum would equal: if 7 is still there afterwards, nothing was
        // published.
        widthRecord.value.u32.max = 7;
        log.clear();
        simhost_clearJournal();
        const int code = codeOf([&] {
            simulatorSet(*applet, 0, [&] {
                writeCameraSimulatorWidth(*applet, 0, 600, 0);
                // Armed after both registers were written, so the refusal hits the write-back and
                // not the set itself.
                if (c.writeBackFails) simhost_failParameter(lineGap.c_str(), -4711, SIMHOST_FAIL_SET);
                throw -77;
            });
        });
        simhost_failParameter(lineGap.c_str(), 0, SIMHOST_FAIL_SET);
        // The caller gets the error that stopped the set, not the -4711 of the write-back.
        EXPECT_EQ(code, -77);
        const auto [names, results] = journalOutcomes();
        EXPECT_EQ(names, (std::vector<std::string>{imageWidth, lineGap, lineGap, imageWidth}));
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(simhost_peekValue(imageWidth.c_str()), widthBefore);
        // When its write-back is refused, the line gap register keeps the failed set's value, so
        // it is compared in the other case alone.
        if (!c.writeBackFails) {
            EXPECT_EQ(simhost_peekValue(lineGap.c_str()), gapBefore);
        }
        // The applied geometry returns to its old values in both cases, even when a register could
        // not follow.
        EXPECT_EQ(accessState(*applet).simulator[0].width, geometry.width);
        EXPECT_EQ(accessState(*applet).simulator[0].lineGap, geometry.lineGap);
        EXPECT_EQ(widthRecord.value.u32.max, c.publishedMaximum);
        EXPECT_EQ(log.contains(4, "camera simulator of port 0: writing back " + lineGap + "=" + gapBefore +
                                      " failed (-4711); the simulator maxima follow the design"),
                  c.logged);
    }
}

namespace {

// A Bayer phase writer over two registers of the gray design, which fails after writing them
// when asked to (the way a refused third write would) and may have the host refuse the
// write-back of the second.
struct TwoRegisterPhase {
    // The writer is passed as a plain function pointer and cannot capture anything, so the test
    // steers it through these statics. They outlive a call and must be put back before a run that
    // is meant to succeed.
    static inline bool fails = false;
    static inline std::string refuseWriteBack;
    static void write(FgPxWrapperImpl& applet, int port, std::int32_t pattern, std::int32_t) {
        writeBayerPhaseRegister(applet, port, "CameraSimulator_LineGap_Number", pattern, 2);
        // One more than the first register's value, so the journal and the checks can tell the two
        // registers apart.
        writeBayerPhaseRegister(applet, port, "CameraSimulator_Size_ImageWidth", pattern + 1, 2);
        if (!refuseWriteBack.empty()) simhost_failParameter(refuseWriteBack.c_str(), -4711, SIMHOST_FAIL_SET);
        if (fails) throw -77;
    }
};

}  // namespace

// A phase that fails writes back what it wrote, the latest first, and leaves the applied
// pattern; a write-back that fails too is logged at level 4. A phase that succeeds makes its
// pattern the applied one.
TEST_F(AccessEngine, FailedBayerPhaseWritesBackAndKeepsTheAppliedPattern) {
    coretest::LogCapture log;
    ASSERT_TRUE(log.available());
    const std::string lineGap = P0 + "CameraSimulator_LineGap_Number";
    const std::string imageWidth = P0 + "CameraSimulator_Size_ImageWidth";
    const std::string gapBefore = simhost_peekValue(lineGap.c_str());
    const std::string widthBefore = simhost_peekValue(imageWidth.c_str());
    AccessState& state = accessState(*applet);
    // The applied pattern starts at 1 and the calls below ask for 2, so a pattern wrongly taken
    // over would show.
    state.bayerPattern[0] = 1;

    struct Case {
        bool writeBackFails;
        std::vector<int> results;  // of the journal's writes
    };
    for (const Case& c : {Case{false, {0, 0, 0, 0}}, Case{true, {0, 0, -4711, 0}}}) {
        SCOPED_TRACE(c.writeBackFails ? "write-back refused" : "write-back taken");
        log.clear();
        simhost_clearJournal();
        TwoRegisterPhase::fails = true;
        TwoRegisterPhase::refuseWriteBack = c.writeBackFails ? imageWidth : "";
        EXPECT_EQ(codeOf([&] { applyBayerPhase(*applet, 0, &TwoRegisterPhase::write, 2, 0); }), -77);
        simhost_failParameter(imageWidth.c_str(), 0, SIMHOST_FAIL_SET);
        const auto [names, results] = journalOutcomes();
        EXPECT_EQ(names, (std::vector<std::string>{lineGap, imageWidth, imageWidth, lineGap}));
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(simhost_peekValue(lineGap.c_str()), gapBefore);
        // A refused write-back leaves what the failed phase wrote: pattern 2 plus 1 is 3. The line
        // gap is restored in both cases, as the refusal does not end the writing back.
        EXPECT_EQ(simhost_peekValue(imageWidth.c_str()), c.writeBackFails ? "3" : widthBefore);
        EXPECT_EQ(state.bayerPattern[0], 1);
        EXPECT_EQ(log.contains(4, "Bayer phase of port 0: writing back " + imageWidth + "=" + widthBefore +
                                      " failed (-4711)"),
                  c.writeBackFails);
    }
    TwoRegisterPhase::fails = false;
    TwoRegisterPhase::refuseWriteBack.clear();
    simhost_clearJournal();
    applyBayerPhase(*applet, 0, &TwoRegisterPhase::write, 2, 0);
    EXPECT_EQ(readJournal(), (std::vector<Write>{{lineGap, "2", 0}, {imageWidth, "3", 0}}));
    EXPECT_EQ(state.bayerPattern[0], 2);
    // Without a writer the call fails with -2130, and the applied pattern stays at 2 instead of
    // becoming 3.
    EXPECT_EQ(codeOf([&] { applyBayerPhase(*applet, 0, nullptr, 3, 0); }), -2130);
    EXPECT_EQ(state.bayerPattern[0], 2);
}

// A literal design-parameter name resolves, per process, to the index a search of the
// applet's list gives (-1 for a name the list lacks, which the accessors answer with
// -2031), the first time only: later calls add nothing to the object's cache.
TEST_F(AccessEngine, LiteralDesignNamesResolveOncePerProcess) {
    AccessState& state = accessState(*applet);
    // Starting the applet may already have resolved names, so growth is measured from this count.
    const std::size_t cached = state.names.size();
    struct Case {
        LiteralName name;
        bool present;
    };
    const Case cases[] = {{"CameraSimulator_Size_ImageWidth", true},
                          {"Buffer_0_DRAM_A_0_XLength", true},
                          {"No_Such_Register", false}};
    for (int round = 0; round < 2; ++round) {
        for (int process : {0, 1}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name.text()) + " process " + std::to_string(process));
                const std::int32_t index = designIndex(*applet, process, c.name);
                EXPECT_EQ(index, resolveDesignIndex(*applet, process, c.name.text()));
                EXPECT_EQ(index >= 0, c.present);
                const std::int32_t v = 5;
                // The missing name's index still goes to the accessor, which has to answer with
                // its own error instead of using -1 as a position.
                if (!c.present) {
                    EXPECT_EQ(codeOf([&] { writeDesign(*applet, index, &v, 0, 2); }), -2031);
                }
            }
        }
        // Three names in two processes make six entries, so a name that was not found is cached as
        // well. The second round must leave the count as it is.
        EXPECT_EQ(state.names.size(), cached + 6) << "round " << round;
    }
}

// The cache keeps every key's first answer as it grows far beyond its first table.
TEST(NameCacheTest, KeepsEveryFirstAnswerWhileGrowing) {
    NameCache cache;
    int resolved = 0;
    constexpr std::uint64_t kKeys = 1000;
    for (int round = 0; round < 2; ++round)
        for (std::uint64_t k = 1; k <= kKeys; ++k) {
            // Multiplying by an odd constant modulo 2^64 gives different products for different k,
            // so the 1000 keys are spread out without repeating.
            const std::uint64_t key = NameCache::keyOf(NameCache::kDesignParameter, k * 0x9e3779b97f4a7c15ull);
            // The resolver would return k in either round, so the value alone proves no caching.
            // The counter does: it stays at 1000 after 2000 lookups, one call per key.
            EXPECT_EQ(cache.get(key, [&] { ++resolved; return static_cast<std::intptr_t>(k); }),
                      static_cast<std::intptr_t>(k));
        }
    EXPECT_EQ(resolved, static_cast<int>(kKeys));
    EXPECT_EQ(cache.size(), kKeys);
}
