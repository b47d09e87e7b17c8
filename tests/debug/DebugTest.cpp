// Debug points through the exports: selection, operation mode, writes, live reads and the
// debug file. The gray design has point 0 "Camera" (InjectMonitor, path Debug_Camera) and
// point 1 "Output" (Inject, path Debug_Output) on both ports.
#include "OpenedApplet.h"

using namespace coretest;

namespace {
class DebugPoints : public OpenedApplet {};

constexpr int kFile = 900000, kSource = 900001, kInEnable = 900002, kInsert = 900003;
constexpr int kOutEnable = 900004, kSourceName = 900006, kOutXPos = 900007, kOutPixel = 900009;
constexpr int kWritePixel = 900010, kWriteFlag = 900011, kReady = 900012;
}  // namespace

TEST_F(DebugPoints, SourceSelectsOnlyPointsOfTheDesign) {
    for (int port : {0, 1}) {
        // Output is an Inject point, so the access mode of its output enable drops to 1. Selecting
        // Camera, an InjectMonitor point, brings it back to 7. The mode thus belongs to the
        // selected point and not to the parameter id.
        EXPECT_EQ(set(kSource, 1, port), 0);
        EXPECT_EQ(getText(kSourceName, port), "Output");
        EXPECT_EQ(accessMode(kOutEnable, port), 1);
        EXPECT_EQ(set(kSource, 0, port), 0);
        EXPECT_EQ(getText(kSourceName, port), "Camera");
        EXPECT_EQ(accessMode(kOutEnable, port), 7);
        // Two points allow the values 0 and 1 alone. The read that follows shows that neither
        // refused value replaced the selection.
        EXPECT_EQ(set(kSource, 2, port), -6000);
        EXPECT_EQ(set(kSource, -1, port), -6000);
        EXPECT_EQ(get(kSource, port), 0);
    }
}

TEST_F(DebugPoints, SourceRefusesWhenTheCountCannotBeRead) {
    fail(kP[0] + "Debug_Entries", -5, SIMHOST_FAIL_GET);
    // A count that cannot be read gives -2031, while a count that was read and is too small for
    // the value gives -6000. In both cases the old selection stays.
    EXPECT_EQ(set(kSource, 1, 0), -2031);
    EXPECT_EQ(get(kSource, 0), 0);
}

// A count text that is no decimal number of at most 16 points selects nothing: every value
// is out of range, as for a count of 0.
TEST_F(DebugPoints, SourceRefusesEveryValueWhenTheCountIsNoNumber) {
    for (const char* count : {"A", "", "1x", "17", "0"}) {
        SCOPED_TRACE(count);
        preset(kP[1] + "Debug_Entries", count);
        // "1x" shows that the whole text must be a number, since its leading 1 alone would have
        // allowed value 0. "17" is one above the limit of 16.
        for (std::int32_t value : {0, 1, 2}) EXPECT_EQ(set(kSource, value, 1), -6000);
        EXPECT_EQ(get(kSource, 1), 0);
        EXPECT_EQ(set(kSource, 1, 0), 0);  // the other port keeps its own count
        // Puts port 0 back on point 0, so that each count text starts from the same selection.
        ASSERT_EQ(set(kSource, 0, 0), 0);
    }
}

TEST_F(DebugPoints, OperationModeCarriesBothEnablesOnAMonitorPoint) {
    struct Step {
        int id;
        std::int32_t value;
        const char* word;  // operation mode after the step
    };
    // Bit 0 of the word is the input enable and bit 1 the output enable. Starting with both off,
    // the words 2, 3, 2, 0, 1 show that setting one bit keeps the other.
    const Step steps[] = {{kOutEnable, 1, "2"}, {kInEnable, 1, "3"}, {kInEnable, 0, "2"},
                          {kOutEnable, 0, "0"}, {kInEnable, 1, "1"}};
    for (int port : {0, 1}) {
        ASSERT_EQ(set(kSource, 0, port), 0);
        for (const Step& s : steps) {
            // Cleared before each step, so the journal must hold exactly one write, the whole
            // word.
            clearJournal();
            ASSERT_EQ(set(s.id, s.value, port), 0);
            const std::vector<Write> expected = {{kP[port] + "Debug_Camera_OperationMode", s.word, static_cast<std::uint32_t>(port)}};
            EXPECT_EQ(journal(), expected);
            const int word = std::stoi(s.word);
            EXPECT_EQ(get(kInEnable, port), word & 1);
            EXPECT_EQ(get(kOutEnable, port), (word >> 1) & 1);
        }
        EXPECT_EQ(set(kInEnable, 2, port), -6000);
    }
}

TEST_F(DebugPoints, InjectPointHasNoOutput) {
    // The preset 17 proves that the 0 read below comes from Output having no position: once Camera
    // is selected again, the same parameter reads 17.
    preset(kP[1] + "Debug_Camera_XPosition", "17");
    ASSERT_EQ(set(kSource, 1, 1), 0);
    clearJournal();
    // The call succeeds although it has no effect: nothing reaches the design and the enable still
    // reads 0.
    EXPECT_EQ(set(kOutEnable, 1, 1), 0);
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(get(kOutEnable, 1), 0);
    EXPECT_EQ(get(kOutXPos, 1), 0);
    EXPECT_EQ(get(kOutPixel, 1), 0);
    EXPECT_EQ(get(kReady, 1), 1);
    ASSERT_EQ(set(kSource, 0, 1), 0);
    EXPECT_EQ(get(kOutXPos, 1), 17);
}

TEST_F(DebugPoints, WritesGoToTheSelectedPoint) {
    for (int port : {0, 1}) {
        const auto dma = static_cast<std::uint32_t>(port);
        ASSERT_EQ(set(kSource, 1, port), 0);
        clearJournal();
        EXPECT_EQ(set(kInsert, 1, port), 0);
        EXPECT_EQ(set(kInsert, 0, port), -6000);
        EXPECT_EQ(set(kWriteFlag, 1, port), 0);
        EXPECT_EQ(set(kWriteFlag, 2, port), -6000);
        // The largest accepted pixel is 2^57 - 1 = 144115188075855871. One more, or a negative
        // value, is out of range, and refused values leave no entry in the journal.
        EXPECT_EQ(setAs<std::int64_t>(kWritePixel, (std::int64_t{1} << 57) - 1, port, 4), 0);
        EXPECT_EQ(setAs<std::int64_t>(kWritePixel, std::int64_t{1} << 57, port, 4), -6000);
        EXPECT_EQ(setAs<std::int64_t>(kWritePixel, -1, port, 4), -6000);
        const std::vector<Write> expected = {
            {kP[port] + "Debug_Output_Insert", "1", dma},
            {kP[port] + "Debug_Output_Inject_WriteFlag", "1", dma},
            {kP[port] + "Debug_Output_Inject_WritePixel", "144115188075855871", dma}};
        EXPECT_EQ(journal(), expected);
        EXPECT_EQ(getAs<std::int64_t>(kWritePixel, port, 4), (std::int64_t{1} << 57) - 1);
    }
}

TEST_F(DebugPoints, FailedWriteFlagGives2031AndKeepsTheOldValue) {
    ASSERT_EQ(set(kWriteFlag, 1, 0), 0);
    // No point was selected here, so the write goes to point 0, Camera. The host's own code -9 is
    // not passed on but answered as -2031.
    fail(kP[0] + "Debug_Camera_Inject_WriteFlag", -9);
    EXPECT_EQ(set(kWriteFlag, 0, 0), -2031);
    EXPECT_EQ(get(kWriteFlag, 0), 1);
}

TEST_F(DebugPoints, DebugFileIsWrittenToTheSelectedPoint) {
    ASSERT_EQ(set(kSource, 1, 1), 0);
    clearJournal();
    EXPECT_EQ(setText(kFile, "inject.raw", 1), 0);
    const std::vector<Write> expected = {{"Device1_Process1_Debug_Output_DebugFile", "inject.raw", 1}};
    EXPECT_EQ(journal(), expected);
    EXPECT_EQ(getText(kFile, 1), "inject.raw");
    // Another point reads back its own file; an empty name is written as it is.
    ASSERT_EQ(set(kSource, 0, 1), 0);
    EXPECT_EQ(getText(kFile, 1), "");
    EXPECT_EQ(setText(kFile, "", 1), 0);

    fail("Device1_Process1_Debug_Camera_DebugFile", -3);
    EXPECT_EQ(setText(kFile, "x", 1), -2031);
    // A null value pointer is told apart from a failed write: it gives -2070 and not -2031.
    EXPECT_EQ(api->Fg_setParameterWithType(grabber->handle(), kFile, nullptr, 1, 6), -2070);
}

// The point's design parameters follow every change of the selection, back and forth.
TEST_F(DebugPoints, WritesFollowEachChangeOfTheSelection) {
    for (int port : {0, 1}) {
        const auto dma = static_cast<std::uint32_t>(port);
        clearJournal();
        // The sequence covers a change, a repeated selection and the way back. The journal runs
        // over all four rounds and holds inserts alone, so selecting a point must not write to the
        // design itself.
        for (int source : {0, 1, 1, 0}) {
            ASSERT_EQ(set(kSource, source, port), 0);
            ASSERT_EQ(set(kInsert, 1, port), 0);
        }
        const std::vector<Write> expected = {{kP[port] + "Debug_Camera_Insert", "1", dma},
                                             {kP[port] + "Debug_Output_Insert", "1", dma},
                                             {kP[port] + "Debug_Output_Insert", "1", dma},
                                             {kP[port] + "Debug_Camera_Insert", "1", dma}};
        EXPECT_EQ(journal(), expected);
    }
}
