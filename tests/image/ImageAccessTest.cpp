// Camera geometry, output format, camera simulator and dependent limits of the gray applet,
// through its exported C interface, against the host stand-in's journal and the port's
// description records, on both ports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "AppletSession.h"
#include "DesignText.h"

using namespace coretest;
namespace fs = std::filesystem;

namespace {

// Sets geometry, format and simulator parameters through the applet's exported calls and checks
// the return codes, the ordered design writes in the journal and the limits in the port's
// description records. ImageAccess leaves opening to the test, so that an ExternalDesign can put a
// changed design file in place first. The parameters depend on one another, so the steps of a test
// and the rows of the geometry and alignment tables build on the state left by earlier ones and
// cannot be reordered. Most tests repeat the whole sequence on port 1, which must start from its
// own defaults whatever port 0 was given.
constexpr int kWidth = 100, kHeight = 200, kXOffset = 300, kYOffset = 400, kFormat = 700;
constexpr int kBitAlignment = 4010, kCustomShift = 200396, kSensorWidth = 200220;
constexpr int kVantage = 300112;
constexpr int kSimWidth = 30102, kSimLineGap = 30105, kSimPixelFrequency = 30106;
constexpr int kSimActive = 30101, kSimPassive = 30100, kSimHeight = 200322;
constexpr int kSimFrameGap = 200325, kSimMode = 200328, kSimLineRate = 200329;
constexpr int kSimFrameRate = 200352;
const std::string kGray = grayApplet().name;

// The gray applet, opened by each test with the init flags it needs.
class ImageAccess : public AppletSession {
protected:
    // Opening is put off because some tests choose init flags or replace the design file before
    // the applet loads it.
    ImageAccess() : AppletSession({.openInSetUp = false}) {}

    // EXPECT_NE records a failure but does not stop the test, so null can still be returned and
    // the callers below check for it.
    const HostParameterInfoNode* record(int id, int port) {
        const auto* node = findNode(id, port);
        EXPECT_NE(node, nullptr) << id;
        return node;
    }
    // Reads the unsigned member of the value, so it suits integer parameters only. A missing
    // record gives 0, after record() has already failed the test.
    std::uint32_t maxOf(int id, int port) {
        const auto* node = record(id, port);
        return node == nullptr ? 0 : node->value.u32.max;
    }
    // The counterpart of maxOf for parameters described as doubles, such as the pixel frequency
    // and the two rates.
    double realMaxOf(int id, int port) {
        const auto* node = record(id, port);
        return node == nullptr ? 0 : node->value.dbl.max;
    }
    int accessOf(int id, int port) {
        const auto* node = record(id, port);
        return node == nullptr ? 0 : node->accessMode;
    }
};

// The gray design file with some metadata texts replaced, loaded from a working folder
// through __VEXA_FORCE_EXTERNAL_HAP.
class ExternalDesign {
public:
    // Must run before open(), since the file, the working folder and the variable have to be in
    // place when the applet looks for its design. The folder and the variable belong to the whole
    // process, so two of these objects must not be alive at once.
    explicit ExternalDesign(const std::vector<std::pair<std::string, std::string>>& inits) {
        DesignText design(kGray);
        for (const auto& [name, init] : inits) design.init(name, init);
        // The process id keeps test processes that run side by side out of each other's folder.
        // Within one process the path is reused, which works because the destructor removes it.
        work_ = fs::path(::testing::TempDir()) / ("image_external_hap_" + std::to_string(getpid()));
        fs::create_directories(work_);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before it is loaded.
        std::ofstream(work_ / (kGray + ".hap")) << design.text();
        previous_ = fs::current_path();
        fs::current_path(work_);
        setenv("__VEXA_FORCE_EXTERNAL_HAP", "1", 1);
    }
    // Goes back to the earlier folder before deleting the work folder; otherwise the process would
    // be left in a directory that no longer exists.
    ~ExternalDesign() {
        unsetenv("__VEXA_FORCE_EXTERNAL_HAP");
        fs::current_path(previous_);
        fs::remove_all(work_);
    }

private:
    fs::path work_, previous_;
};

}  // namespace

// --- camera geometry ----------------------------------------------------------------------------

TEST_F(ImageAccess, GeometryChecksComeInOrderOnBothPorts) {
    open();
    // Rows form one sequence. Values 10 and 49142 both leave 2 when divided by 4, yet the first
    // gives the step error -7080 and the second -6000, so the range is checked before the step. At
    // vantage point 1, width 1000 in a sensor of 1024 leaves 24 for the x offset: 28 is refused
    // and 24 accepted.
    struct Case {
        int id;
        std::int32_t value;
        int result;
    };
    // Start: sensor width 1024, vantage point 0, width 1024, offsets 0.
    const Case cases[] = {
        {kSensorWidth, 7, -6000},     {kSensorWidth, 8, 0},        {kSensorWidth, 49141, -6000},
        {kSensorWidth, 49140, 0},     {kSensorWidth, -1, -6000},   {kWidth, 10, -7080},
        {kWidth, 49142, -6000},       {kWidth, 4, -6000},          {kSensorWidth, 1024, 0},
        {kWidth, 2048, 0},            // vantage point 0: bounded by 49140, not the sensor width
        {kVantage, 1, -6000},         // now x offset + width exceed the sensor width
        {kWidth, 1024, 0},            {kVantage, 1, 0},            {kWidth, 1028, -6000},
        {kWidth, 1000, 0},            {kXOffset, 2, -7080},        {kXOffset, 28, -6000},
        {kXOffset, 24, 0},            {kVantage, 2, -6000},
        {kHeight, 0, -6000},          {kHeight, 0xFFFFFF, 0},      {kHeight, 0x1000000, -6000},
        {kYOffset, 0xFFFFFF, 0},      {kYOffset, 0x1000000, -6000}, {11011, 500, -6000},
        {11011, 120, 0},
    };
    for (int port = 0; port < 2; ++port) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "port " << port);
            expectSet(c.id, c.value, port, c.result);
        }
    }
    // The last row is the accepted camera type 120 and port 1 runs last, so the newest entry must
    // be its mode, 8.
    EXPECT_EQ(journalOf("Camera_BaseMode").back(), (Write{prefix(1) + "Camera_BaseMode", "8", 1}));
}

TEST_F(ImageAccess, FailedXLengthWriteRestoresTheWidthButKeepsTheSorter) {
    open();
    for (int port = 0; port < 2; ++port) {
        SCOPED_TRACE(port);
        clearJournal();
        // Fails a register written after the sorter's, so the set breaks off halfway.
        fail(prefix(port) + "Buffer_0_DRAM_A_0_XLength", -77);
        EXPECT_EQ(set(kWidth, 512, port), -77);
        // 1024 is the start width: the stored parameter is put back although the sorter already
        // holds 512.
        EXPECT_EQ(get(kWidth, port), 1024);
        const auto sorter = journalOf("TapGeometrySorter_TapWidth");
        // Exactly one entry means that no second write takes the sorter back to 1024.
        ASSERT_EQ(sorter.size(), 1u);
        EXPECT_EQ(sorter[0], (Write{prefix(port) + "Buffer_0_TapGeometrySorter_TapWidth", "512",
                                    static_cast<std::uint32_t>(port)}));
        // The other port wrote nothing.
        for (const auto& w : journal()) EXPECT_EQ(w.name.rfind(prefix(1 - port), 0), std::string::npos) << w;
    }
}

TEST_F(ImageAccess, HeightAndYOffsetReachTheBufferAndTriggerWindow) {
    open();
    // Drops the writes made while opening, so the journal holds those of the height set.
    clearJournal();
    ASSERT_EQ(set(kHeight, 300, 1), 0);
    // The trigger's y offset is written both before and after its length. Both values are 0
    // because the offset still has its start value.
    const std::vector<Write> expected = {
        {prefix(1) + "Buffer_0_DRAM_A_0_YLength", "300", 1},
        {prefix(1) + "Trigger_Trigger_YOffset", "0", 1},
        {prefix(1) + "Trigger_Trigger_YLength", "300", 1},
        {prefix(1) + "Trigger_Trigger_YOffset", "0", 1},
        {prefix(1) + "ImageHeight_ImageHeight", "300", 1}};
    auto writes = journal();
    // Earlier writes may precede these five, so only the tail is compared. The size check must
    // stop the test, because end() - 5 is invalid on a shorter journal.
    ASSERT_GE(writes.size(), expected.size());
    EXPECT_EQ(std::vector<Write>(writes.end() - 5, writes.end()), expected);
}

// --- dependent limits of the geometry ---------------------------------------------------------

TEST_F(ImageAccess, GeometryLimitsFollowSuccessfulSetsOnly) {
    open();
    for (int port = 0; port < 2; ++port) {
        SCOPED_TRACE(port);
        ASSERT_EQ(set(kWidth, 1000, port), 0);
        ASSERT_EQ(set(kXOffset, 100, port), 0);
        // At vantage point 0 the bound is 49140, less the x offset: 49140 - 100 = 49040.
        EXPECT_EQ(maxOf(kWidth, port), 49040u);
        // The sensor has to grow before the vantage point changes: 100 + 1000 = 1100 is more than
        // the start sensor width of 1024, so vantage point 1 would be refused.
        ASSERT_EQ(set(kSensorWidth, 4096, port), 0);
        ASSERT_EQ(set(kVantage, 1, port), 0);
        // Now the sensor width is the bound: 4096 - 100 for the width and 4096 - 1000 for the x
        // offset.
        EXPECT_EQ(maxOf(kWidth, port), 3996u);
        EXPECT_EQ(maxOf(kXOffset, port), 3096u);
        // The two vertical limits do not reduce each other, unlike the horizontal pair.
        EXPECT_EQ(maxOf(kHeight, port), 0xFFFFFFu);
        EXPECT_EQ(maxOf(kYOffset, port), 0xFFFFFFu);
        // A refused set changes no record.
        EXPECT_EQ(set(kXOffset, 4000, port), -6000);
        // Had the refused offset of 4000 been taken over, the limit would be 4096 - 4000 = 96.
        EXPECT_EQ(maxOf(kWidth, port), 3996u);
    }
}

// --- output format -----------------------------------------------------------------------------

TEST_F(ImageAccess, DefaultsProgramSelectRegistersShiftAndSource) {
    // The journal is not cleared afterwards, since the writes made by opening are the ones under
    // test.
    open(0);
    for (int port = 0; port < 2; ++port) {
        SCOPED_TRACE(port);
        const std::string p = prefix(port);
        // FG_GRAY is input 0 and FG_GRAY16 input 1; left aligned with M = 16: shift 8.
        EXPECT_EQ(journalOf(p + "OutputFormat_Convert0").back(),
                  (Write{p + "OutputFormat_Convert0_VirtualTrash_EnableTrash_Value", "0", 0}));
        EXPECT_EQ(journalOf(p + "OutputFormat_Convert1").back(),
                  (Write{p + "OutputFormat_Convert1_VirtualTrash_EnableTrash_Value", "1", 0}));
        // The shift and source entries carry the port's index, while the two converter entries
        // above carry 0 on both ports.
        const auto dma = static_cast<std::uint32_t>(port);
        EXPECT_EQ(journalOf(p + "OutputFormat_DynamicShift").back(),
                  (Write{p + "OutputFormat_DynamicShift_Shift_Value", "8", dma}));
        EXPECT_EQ(journalOf(p + "OutputFormat_FG_FORMAT_SelectSource").back(),
                  (Write{p + "OutputFormat_FG_FORMAT_SelectSource", "0", dma}));
        // With 8-bit output a custom shift c is written as 16 - 8 + c, which may not pass 15, so c
        // ends at 7.
        EXPECT_EQ(maxOf(kCustomShift, port), 7u);
        EXPECT_EQ(realMaxOf(kSimPixelFrequency, port), 375.0);
    }
}

TEST_F(ImageAccess, AlignmentAndCustomShiftChainThroughTheFormat) {
    open(0);
    struct Case {
        int id;
        std::int32_t value;
        int result;
        const char* shift;  // last shift written, or null when none is expected
    };
    // The first row only stores the 7: left alignment ignores it, so 8 is written, and it takes
    // effect when row five selects custom alignment. Shift 15 fits the 16-bit format, as 16 - 16 +
    // 15 = 15, and then blocks the change back to format 3.
    const Case cases[] = {
        {kCustomShift, 7, 0, "8"},   // format 3 (8 bits), left aligned: 16 - 8
        {kCustomShift, 8, -6000, nullptr},
        {kBitAlignment, 0, 0, "8"},  // right aligned: 16 - min(8, 12)
        {kFormat, 1, 0, "4"},        // 16 bits: 16 - 12
        {kBitAlignment, 2, 0, "7"},  // custom: 16 - 16 + 7
        {kCustomShift, 15, 0, "15"},
        {kFormat, 3, -6000, nullptr},  // 16 - 8 + 15 is beyond 15
        {kBitAlignment, 3, -6000, nullptr},
        {kFormat, 2, -6000, nullptr},
    };
    for (int port = 0; port < 2; ++port) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "port " << port << " id " << c.id << " = " << c.value);
            clearJournal();
            expectSet(c.id, c.value, port, c.result);
            const auto shift = journalOf(prefix(port) + "OutputFormat_DynamicShift");
            if (c.shift == nullptr) {
                EXPECT_TRUE(shift.empty());
            } else {
                // One accepted set gives one shift write, even when it passes through the
                // alignment and the format on its way.
                ASSERT_EQ(shift.size(), 1u);
                EXPECT_EQ(shift[0].value, c.shift);
            }
        }
        // The refused format change left its select registers written and kept format 1.
        EXPECT_EQ(get(kFormat, port), 1);
        // With the 16-bit format still in force the shift starts from 16 - 16, so the whole range
        // up to 15 is open.
        EXPECT_EQ(maxOf(kCustomShift, port), 15u);
    }
}

TEST_F(ImageAccess, FailedChainedFormatRestoresEveryLink) {
    open(0);
    // This is the last register of the chain, so by the time it fails the parameters before it
    // have taken their new values and must be put back.
    fail(prefix(0) + "OutputFormat_FG_FORMAT_SelectSource", -55);
    EXPECT_EQ(set(kCustomShift, 3, 0), -55);
    EXPECT_EQ(get(kCustomShift, 0), 0);
    EXPECT_EQ(get(kBitAlignment, 0), 1);
    // The planted failure is still in force for this second set, which enters the chain one link
    // later, at the alignment.
    EXPECT_EQ(set(kBitAlignment, 0, 0), -55);
    EXPECT_EQ(get(kBitAlignment, 0), 1);
    // A refused select register gives -2031.
    fail(prefix(1) + "OutputFormat_Convert1_VirtualTrash_EnableTrash_Value", -9);
    // The host's -9 is replaced here, whereas the -55 of the source select above came back
    // unchanged.
    EXPECT_EQ(set(kFormat, 1, 1), -2031);
    EXPECT_EQ(get(kFormat, 1), 3);
}

TEST_F(ImageAccess, DuplicateFormatsSelectTheLastInput) {
    // Both inputs now offer FG_GRAY, so format 3 has two matches. It must be built before open()
    // for the changed text to be loaded.
    ExternalDesign design({{prefix(0) + "OutputFormat_FG_FORMAT_Input1", std::string("FG_GRAY")}});
    open(1);
    clearJournal();
    ASSERT_EQ(set(kFormat, 3, 0), 0);
    // A converter gets 0 when its input has the chosen format and 1 otherwise, so here both get 0.
    // Of the two matches the later input, 1, is selected.
    const std::vector<Write> expected = {
        {prefix(0) + "OutputFormat_Convert0_VirtualTrash_EnableTrash_Value", "0", 0},
        {prefix(0) + "OutputFormat_Convert1_VirtualTrash_EnableTrash_Value", "0", 0},
        {prefix(0) + "OutputFormat_DynamicShift_Shift_Value", "8", 0},
        {prefix(0) + "OutputFormat_FG_FORMAT_SelectSource", "1", 0}};
    EXPECT_EQ(journal(), expected);
    EXPECT_EQ(set(kFormat, 1, 0), -6000);  // no input offers 16 bits any more
}

TEST_F(ImageAccess, DesignsWithBadMetadataStillOpen) {
    struct Case {
        const char* name;
        const char* init;
        int port0Format;  // result of FG_FORMAT 3 on port 0
        int port1Format;
    };
    // Process 0 is read before process 1. A text there that cannot be used, such as "x6" or an
    // input count of 99, ends the reading and leaves both ports without formats; the same in
    // process 1 costs port 1 only. An input count of 0 is a usable number: port 0 has no format,
    // but the reading goes on to port 1.
    const Case cases[] = {
        {"Device1_Process0_OutputFormat_FG_FORMAT_MaxBits", "x6", -6000, -6000},
        {"Device1_Process0_OutputFormat_FG_FORMAT_NoOfInputs", "A", -6000, -6000},
        {"Device1_Process0_OutputFormat_FG_FORMAT_NoOfInputs", "99", -6000, -6000},
        {"Device1_Process0_Debug_Entries", "?", -6000, -6000},
        {"Device1_Process1_Debug_Entries", "17", 0, -6000},
        {"Device1_Process1_OutputFormat_FG_FORMAT_Input1", "fg_gray16", 0, 0},
        {"Device1_Process0_OutputFormat_FG_FORMAT_NoOfInputs", "0", -6000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "=" << c.init);
        ExternalDesign design({{std::string(c.name), std::string(c.init)}});
        open(1);
        EXPECT_EQ(set(kFormat, 3, 0), c.port0Format);
        EXPECT_EQ(set(kFormat, 3, 1), c.port1Format);
        // The simulator has its start values whatever the reading reached.
        EXPECT_EQ(get(kSimWidth, 1), 1024);
        EXPECT_EQ(set(kSimMode, 0, 1), 0);
        // The grabber is released before the API it works through, and both before the next row,
        // so that open() loads the new design file.
        grabber.reset();
        api.reset();
    }
}

// --- camera simulator ------------------------------------------------------------------------

TEST_F(ImageAccess, SimulatorWidthIsRoundedToWholeClocks) {
    open();
    for (int port = 0; port < 2; ++port) {
        SCOPED_TRACE(port);
        // Mode 0 comes first because the pixel frequency set next is fixed in the two rate modes.
        ASSERT_EQ(set(kSimMode, 0, port), 0);
        // A pixel frequency whose line rate over 3 pixels keeps within 10 MHz.
        ASSERT_EQ(setDouble(kSimPixelFrequency, 20, port), 0);
        const std::string p = prefix(port);
        clearJournal();
        ASSERT_EQ(set(kSimWidth, 1, port), 0);
        // The registers count clocks of 3 pixels: width 1 is rounded up to 3 pixels, which is one
        // clock. The line gap register gets 1 although the gap itself is 0.
        EXPECT_EQ(journal(), (std::vector<Write>{{p + "CameraSimulator_Size_ImageWidth", "1", static_cast<std::uint32_t>(port)},
                                                 {p + "CameraSimulator_LineGap_Number", "1", static_cast<std::uint32_t>(port)}}));
        EXPECT_EQ(get(kSimWidth, port), 3);
        // 65535 is 3 x 21845, so it needs no rounding and is the largest width accepted with no
        // line gap.
        EXPECT_EQ(set(kSimWidth, 65535, port), 0);
        EXPECT_EQ(set(kSimWidth, 65536, port), -6000);  // 65538 once rounded
        EXPECT_EQ(get(kSimWidth, port), 65535);
        EXPECT_EQ(set(kSimWidth, 65537, port), -6000);
    }
}

TEST_F(ImageAccess, PixelFrequencyBecomesActiveClocksAndDivisor) {
    open();
    struct Case {
        double mhz;
        int result;
        // Null marks a refused frequency and makes the loop skip the register and read-back
        // checks.
        const char* active;
        const char* divisor;
        // The frequency that the whole number of active clocks stands for. 100 MHz needs 100 / 375
        // x 2000 = 533.3 clocks; 533 are written, with the divisor 2000 / 533 cut down to 3, and
        // 533 x 375 / 2000 reads back as 99.9375.
        double readBack;
    };
    // NaN compares false with everything, so a range check that only looks for values too low or
    // too high would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {375.0, 0, "2000", "1", 375.0},   {100.0, 0, "533", "3", 99.9375},
        {62.5, 0, "333", "6", 62.4375},   {0.0, -6000, nullptr, nullptr, 0},
        {0.05, -6000, nullptr, nullptr, 0}, {-1.0, -6000, nullptr, nullptr, 0},
        {4000.5, -6000, nullptr, nullptr, 0}, {nan, -6000, nullptr, nullptr, 0},
    };
    for (int port = 0; port < 2; ++port) {
        ASSERT_EQ(set(kSimMode, 0, port), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "port " << port << " " << c.mhz);
            clearJournal();
            EXPECT_EQ(setDouble(kSimPixelFrequency, c.mhz, port), c.result);
            const auto writes = journal();
            if (c.active == nullptr) {
                EXPECT_TRUE(writes.empty());
                // The checks below convert c.active to a number, which must not happen with a null
                // pointer.
                continue;
            }
            const std::string p = prefix(port);
            const auto dma = static_cast<std::uint32_t>(port);
            EXPECT_EQ(writes, (std::vector<Write>{
                                  {p + "CameraSimulator_PixelFrequency_ActivePixel_Number", c.active, dma},
                                  {p + "CameraSimulator_PixelFrequency_RepeatPat_Divisor", c.divisor, dma},
                                  {p + "CameraSimulator_PixelFrequency_SequenceLength_ImageWidth", "2000", dma}}));
            EXPECT_DOUBLE_EQ(getDouble(kSimPixelFrequency, port), c.readBack);
            EXPECT_EQ(static_cast<std::uint32_t>(get(kSimActive, port)), std::stoul(c.active));
            // Active and passive clocks share a sequence of 2000: 533 active leave 1467 passive.
            EXPECT_EQ(get(kSimPassive, port), 2000 - std::stoi(c.active));
        }
    }
}

TEST_F(ImageAccess, RateModesReportFixedFrequencyAndZeroActivity) {
    open();
    for (int port = 0; port < 2; ++port) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "port " << port << " mode " << mode);
            ASSERT_EQ(set(kSimMode, mode, port), 0);
            // The rate modes run at the full 375 MHz, whatever was set in mode 0.
            EXPECT_EQ(getDouble(kSimPixelFrequency, port), 375.0);
            EXPECT_EQ(get(kSimActive, port), 0);
            EXPECT_EQ(get(kSimPassive, port), 0);
            EXPECT_EQ(get(kSimLineGap, port), 0);
            // Only the rate that drives the current mode has access 7: the line rate in mode 1 and
            // the frame rate in mode 2. The other one drops to 1.
            EXPECT_EQ(accessOf(kSimLineRate, port), mode == 1 ? 7 : 1);
            EXPECT_EQ(accessOf(kSimFrameRate, port), mode == 2 ? 7 : 1);
            EXPECT_EQ(accessOf(kSimPixelFrequency, port), 1);
        }
    }
}

TEST_F(ImageAccess, SwitchToFrameRateModeKeepsTheFrameRate) {
    open();
    for (int port = 0; port < 2; ++port) {
        SCOPED_TRACE(port);
        ASSERT_EQ(set(kSimMode, 0, port), 0);
        ASSERT_EQ(set(kSimHeight, 500, port), 0);
        ASSERT_EQ(setDouble(kSimPixelFrequency, 100.0, port), 0);
        // Has to be read before the switch, while the rate still follows from the size, the gaps
        // and the pixel frequency of mode 0.
        const double before = getDouble(kSimFrameRate, port);
        ASSERT_EQ(set(kSimMode, 2, port), 0);
        // Within the rounding of the line period to whole clocks.
        EXPECT_NEAR(getDouble(kSimFrameRate, port), before, before * 1e-3);
        // Mode 2 has no frame gap; the pause between frames has to be part of the line period
        // instead.
        EXPECT_EQ(get(kSimFrameGap, port), 0);
    }
}

TEST_F(ImageAccess, SimulatorLimitsFollowTheSelectMode) {
    open();
    for (int port = 0; port < 2; ++port) {
        SCOPED_TRACE(port);
        // Mode 0: the span less the other value of each pair (the width in force is 1026,
        // the start width 1024 rounded up to whole clocks by the mode switch); the width and
        // the line gap, which the design takes in whole clocks of 3 pixels, down to their last.
        ASSERT_EQ(set(kSimMode, 0, port), 0);
        ASSERT_EQ(get(kSimWidth, port), 1026);
        // Gaps other than 0 make the subtraction visible in the limits that follow.
        ASSERT_EQ(set(kSimLineGap, 30, port), 0);
        ASSERT_EQ(set(kSimFrameGap, 6, port), 0);
        // Gives 65505, which is 3 x 21835: the last pixel of a whole clock, as the design needs.
        EXPECT_EQ(maxOf(kSimWidth, port), 65536u - 30 - 1);
        EXPECT_EQ(maxOf(kSimLineGap, port), 65536u - 1026 - 1);
        EXPECT_EQ(maxOf(kSimHeight, port), 65536u - 6);
        EXPECT_EQ(maxOf(kSimFrameGap, port), 65536u - 1024);
        // Mode 1 at 10000 lines per second: a sequence of 37500 clocks; the frame gap stays
        // read-write and in force.
        ASSERT_EQ(set(kSimMode, 1, port), 0);
        ASSERT_EQ(setDouble(kSimLineRate, 10000.0, port), 0);
        EXPECT_EQ(maxOf(kSimWidth, port), 37497u);  // 3 x 12500 - 0 - 3
        // The height is still 1024, so the frame gap keeps its limit from mode 0; the line rate
        // affects only the horizontal pair.
        EXPECT_EQ(maxOf(kSimFrameGap, port), 65536u - 1024);
        ASSERT_EQ(set(kSimWidth, 1026, port), 0);
        EXPECT_EQ(maxOf(kSimLineGap, port), 36471u);  // 37500 - 1026 - 3
        // The shortest line is the width, no gap and one spare clock of 3 pixels: 1026 + 3 = 1029
        // pixels at 375 MHz.
        EXPECT_DOUBLE_EQ(realMaxOf(kSimLineRate, port), 375000000.0 / 1029);
        // One more than the limit of 37497 found above, so the check and the published record
        // agree.
        EXPECT_EQ(set(kSimWidth, 37498, port), -6000);
        EXPECT_EQ(set(kSimFrameGap, 1, port), 0);
        EXPECT_EQ(get(kSimFrameGap, port), 1);
        // Mode 2: no gaps.
        ASSERT_EQ(set(kSimMode, 2, port), 0);
        EXPECT_EQ(maxOf(kSimLineGap, port), 0u);
        EXPECT_EQ(maxOf(kSimFrameGap, port), 0u);
        EXPECT_EQ(set(kSimLineGap, 1, port), -6000);
        // A refused set changes no record.
        const std::uint32_t width = maxOf(kSimWidth, port);
        EXPECT_EQ(set(kSimWidth, 0, port), -6000);
        EXPECT_EQ(maxOf(kSimWidth, port), width);
    }
}

TEST_F(ImageAccess, HugeFrameProductsAreRefusedNotWrapped) {
    open();
    for (int port = 0; port < 2; ++port) {
        SCOPED_TRACE(port);
        ASSERT_EQ(set(kSimMode, 0, port), 0);
        // A pixel frequency that keeps the frame rate of the largest frame above its minimum.
        ASSERT_EQ(setDouble(kSimPixelFrequency, 4000.0, port), 0);
        // The largest width with no line gap; the height below is likewise the largest with no
        // frame gap.
        ASSERT_EQ(set(kSimWidth, 65535, port), 0);
        ASSERT_EQ(set(kSimHeight, 65536, port), 0);
        // (65535 + 3) x 65536 is beyond 32 bits: the largest frame rate is below 0.1.
        EXPECT_LT(realMaxOf(kSimFrameRate, port), 0.1);
        // The product is 4295098368. Cut to 32 bits it would be 131072, a frame over 30000 times
        // too small, and a rate of 1 would seem possible.
        EXPECT_EQ(setDouble(kSimFrameRate, 1.0, port), -6000);
        // At 375 MHz the real limit is about 0.087 frames per second, so even 0.1 is too fast.
        EXPECT_EQ(setDouble(kSimFrameRate, 0.1, port), -6000);
        EXPECT_TRUE(std::isfinite(getDouble(kSimFrameRate, port)));
    }
}
