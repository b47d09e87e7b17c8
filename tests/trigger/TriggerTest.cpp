// Line trigger mode, period and exposure; image selector, encoder mode, trigger delay and
// asynchronous height; the mode switches and file-path setters, through the exports.
#include <cmath>
#include <limits>

#include "OpenedApplet.h"

using namespace coretest;

namespace {
// Adds nothing to OpenedApplet; the name only groups the tests below. They compare a setter's
// result with the value read back, with the registers seen through peek() and journal(), and with
// accessMode(), so a refused write has to leave the old state behind as well as return its code.
class LineAndImageTrigger : public OpenedApplet {};

constexpr int kLinePeriod = 96, kLineTriggerMode = 8102, kLineExposure = 10030;
constexpr int kLineDelay = 8900, kImgSelectPeriod = 25110, kImgSelect = 25111;
constexpr int kEncoderOn = 9110, kEncoderMode = 110065, kImgTriggerMode = 8104;
constexpr int kAsyncHeight = 110067, kLutType = 110017, kLutCustomFile = 300000;
constexpr int kDebugSaveConfig = 900013;
// 9110 is kEncoderOn, so the encoder switch itself opens and closes with the line trigger mode.
// These six ids and the five of kEncoderGroup make up the eleven that can open.
constexpr int kLineGroup[] = {8112, 8115, 110063, 24040, 24050, 9110};
constexpr int kEncoderGroup[] = {110065, 9100, 9120, 200370, 200371};
constexpr int kImgTriggerGroup[] = {8113, 8116, 8118, 110064};
constexpr int kProcessingGroup[] = {300002, 300003, 300004, 300005};
}  // namespace

// In mode 1 the period caps the exposure: 100.001 is refused against a period of 100. Mode 2 takes
// 1000 against the same period and goes up to 1048.568. A NaN is refused like a value out of
// range.
TEST_F(LineAndImageTrigger, ExposureBoundFollowsModeAndPeriod) {
    struct Case {
        int mode;
        double period, exposure;
        int result;
    };
    const Case cases[] = {
        {1, 100.0, 100.0, 0},       {1, 100.0, 100.001, -6000}, {2, 100.0, 1000.0, 0},
        {2, 100.0, 1048.568, 0},    {1, 2000.0, 1048.568, 0},   {6, 2000.0, 1048.569, -6000},
        {5, 100.0, 1048.569, -6000}, {2, 100.0, 0.5119, -6000},
        {2, 100.0, std::numeric_limits<double>::quiet_NaN(), -6000},
    };
    for (int port : {0, 1}) {
        for (const Case& c : cases) {
            // Mode and period go first because the exposure is judged against both. Between the
            // fourth and fifth case this sets mode 1 while the period is still 100 and the
            // exposure 1048.568, so a mode write has to succeed even when the stored exposure
            // exceeds the period.
            ASSERT_EQ(set(kLineTriggerMode, c.mode, port), 0);
            ASSERT_EQ(setDouble(kLinePeriod, c.period, port), 0);
            // Drops the writes caused by the mode and the period, so that the journal checks below
            // count the exposure write alone.
            clearJournal();
            const double before = getDouble(kLineExposure, port);
            EXPECT_EQ(setDouble(kLineExposure, c.exposure, port), c.result)
                << "mode " << c.mode << " exposure " << c.exposure << " port " << port;
            if (c.result == 0) {
                EXPECT_EQ(getDouble(kLineExposure, port), c.exposure);
                ASSERT_EQ(journal().size(), 1u);
                EXPECT_EQ(journal()[0].name, kP[port] + "Trigger_Trigger_ExsyncExposure");
                EXPECT_EQ(journal()[0].dma, static_cast<std::uint32_t>(port));
            } else {
                EXPECT_EQ(getDouble(kLineExposure, port), before);
                EXPECT_TRUE(journal().empty());
            }
        }
    }
    // The period's own bounds.
    EXPECT_EQ(setDouble(kLinePeriod, 0.512, 0), 0);
    EXPECT_EQ(setDouble(kLinePeriod, 2097.144, 0), 0);
    // Both ends, 0.512 and 2097.144, are themselves accepted; these two values lie just outside.
    // Port 0 is left in mode 2 with an exposure of 1048.568, which does not hinder the short
    // period above.
    EXPECT_EQ(setDouble(kLinePeriod, 0.5119, 0), -6000);
    EXPECT_EQ(setDouble(kLinePeriod, 2097.145, 0), -6000);
}

// The encoder state at the moment of the mode write decides how many parameters open: six with the
// encoder off, the encoder group too with it on. Access mode 7 is the open state here and 1 the
// read-only one.
TEST_F(LineAndImageTrigger, LineTriggerModeOpensSixOrElevenParametersByEncoderState) {
    for (int port : {0, 1}) {
        ASSERT_EQ(set(kEncoderOn, 0, port), 0);  // encoder group read-only
        ASSERT_EQ(set(kLineTriggerMode, 2, port), 0);
        for (int id : kLineGroup) EXPECT_EQ(accessMode(id, port), 7) << id;
        for (int id : kEncoderGroup) EXPECT_EQ(accessMode(id, port), 1) << id;
        // The register does not hold the mode number: mode 2 is written as 1 and mode 5 as 3.
        EXPECT_EQ(peek(kP[port] + "Trigger_Trigger_LineTriggerMode"), "1");

        ASSERT_EQ(set(kEncoderOn, 1, port), 0);
        ASSERT_EQ(set(kLineTriggerMode, 5, port), 0);
        for (int id : kEncoderGroup) EXPECT_EQ(accessMode(id, port), 7) << id;
        EXPECT_EQ(peek(kP[port] + "Trigger_Trigger_LineTriggerMode"), "3");

        // The encoder is still on here, so this shows that mode 1 closes the encoder group
        // whatever the encoder state.
        ASSERT_EQ(set(kLineTriggerMode, 1, port), 0);
        for (int id : kLineGroup) EXPECT_EQ(accessMode(id, port), 1) << id;
        for (int id : kEncoderGroup) EXPECT_EQ(accessMode(id, port), 1) << id;

        EXPECT_EQ(set(kLineTriggerMode, 3, port), -6000);
        EXPECT_EQ(set(kLineTriggerMode, 4, port), -6000);
        EXPECT_EQ(accessMode(kLineGroup[0], port), 1);
    }
}

// An injected register failure has to come back as the setter's result, with the old mode
// restored. Access may switch only after the write has succeeded: mode 2 would have raised the
// line group from 1 to 7.
TEST_F(LineAndImageTrigger, RefusedModeWriteRestoresModeAndLeavesAccessModes) {
    ASSERT_EQ(set(kLineTriggerMode, 1, 0), 0);
    fail(kP[0] + "Trigger_Trigger_LineTriggerMode", -77);
    EXPECT_EQ(set(kLineTriggerMode, 2, 0), -77);
    EXPECT_EQ(get(kLineTriggerMode, 0), 1);
    EXPECT_EQ(accessMode(kLineGroup[0], 0), 1);

    ASSERT_EQ(set(kImgTriggerMode, 2, 1), 0);
    std::vector<int> before;
    for (int id : kImgTriggerGroup) before.push_back(accessMode(id, 1));
    fail(kP[1] + "Trigger_Trigger_ImgTriggerMode", -78);
    EXPECT_EQ(set(kImgTriggerMode, 9, 1), -78);
    EXPECT_EQ(get(kImgTriggerMode, 1), 2);
    std::vector<int> after;
    for (int id : kImgTriggerGroup) after.push_back(accessMode(id, 1));
    EXPECT_EQ(after, before);
    // Makes the comparison above meaningful: the group was open in mode 2, while mode 9 would have
    // closed it to 1.
    EXPECT_EQ(before[0], 7);
}

// The phase must stay below the period, whichever of the two is written. With phase 3 a period of
// 2 is refused; once the phase is 1, the same period is accepted. The steps build on each other,
// so their order matters.
TEST_F(LineAndImageTrigger, ImageSelectPeriodAndPhaseBoundEachOther) {
    struct Step {
        int id;
        std::int32_t value;
        int result;
    };
    const Step steps[] = {
        {kImgSelectPeriod, 4, 0}, {kImgSelect, 3, 0},           {kImgSelectPeriod, 2, -6000},
        {kImgSelect, 4, -6000},   {kImgSelect, 1, 0},           {kImgSelectPeriod, 2, 0},
        {kImgSelectPeriod, 1, -6000}, {kImgSelectPeriod, 257, -6000}, {kImgSelectPeriod, 256, 0},
        {kImgSelect, 255, 0},     {kImgSelect, 256, -6000},     {kImgSelect, -1, -6000},
    };
    for (int port : {0, 1}) {
        std::int32_t period = get(kImgSelectPeriod, port), phase = get(kImgSelect, port);
        for (const Step& s : steps) {
            EXPECT_EQ(set(s.id, s.value, port), s.result) << s.id << "=" << s.value;
            // The conditional yields a reference to one of the two expected values, so only the
            // parameter just accepted moves. Both are read back after each step, which also
            // catches a refused write that changes the other one.
            if (s.result == 0) (s.id == kImgSelect ? phase : period) = s.value;
            EXPECT_EQ(get(kImgSelectPeriod, port), period);
            EXPECT_EQ(get(kImgSelect, port), phase);
        }
        EXPECT_EQ(peek(kP[port] + "ImageSelector_FG_IMG_SELECT_PERIOD_Divisor"), "256");
        EXPECT_EQ(peek(kP[port] + "ImageSelector_FG_IMG_SELECT_PHASE_Number"), "255");
    }
}

TEST_F(LineAndImageTrigger, EncoderModeIsStoredWhileOffAndWrittenWhenSwitchedOn) {
    for (int port : {0, 1}) {
        ASSERT_EQ(set(kEncoderOn, 0, port), 0);
        EXPECT_EQ(peek(kP[port] + "Trigger_Trigger_EncoderABMode"), "0");
        clearJournal();
        EXPECT_EQ(set(kEncoderMode, 2, port), 0);
        EXPECT_EQ(get(kEncoderMode, port), 2);
        EXPECT_TRUE(journal().empty());
        // The range is checked even while the encoder is off. The 2 found in the register after
        // switching on confirms that the refused 4 did not replace the stored mode.
        EXPECT_EQ(set(kEncoderMode, 4, port), -6000);
        ASSERT_EQ(set(kEncoderOn, 1, port), 0);
        EXPECT_EQ(peek(kP[port] + "Trigger_Trigger_EncoderABMode"), "2");
        EXPECT_EQ(set(kEncoderMode, 3, port), 0);
        EXPECT_EQ(peek(kP[port] + "Trigger_Trigger_EncoderABMode"), "3");
    }
}

// The delay may equal the period, so 50 passes and 50.001 does not. The refused values, NaN
// included, leave both the stored delay and the register at 50.
TEST_F(LineAndImageTrigger, TriggerDelayIsBoundedByThePeriod) {
    ASSERT_EQ(setDouble(kLinePeriod, 50.0, 1), 0);
    EXPECT_EQ(setDouble(kLineDelay, 50.0, 1), 0);
    EXPECT_EQ(setDouble(kLineDelay, 50.001, 1), -6000);
    EXPECT_EQ(setDouble(kLineDelay, -0.001, 1), -6000);
    EXPECT_EQ(setDouble(kLineDelay, std::numeric_limits<double>::quiet_NaN(), 1), -6000);
    EXPECT_EQ(getDouble(kLineDelay, 1), 50.0);
    EXPECT_EQ(peek(kP[1] + "Trigger_Trigger_Exsync2Delay"), "50");
}

TEST_F(LineAndImageTrigger, AsyncHeightIsWrittenOnlyInMultiBufferMode) {
    EXPECT_EQ(set(kAsyncHeight, 0, 0), -6000);
    clearJournal();
    EXPECT_EQ(set(kAsyncHeight, 16777216, 0), 0);  // free run: only stored
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(get(kAsyncHeight, 0), 16777216);
    EXPECT_EQ(set(kAsyncHeight, 16777217, 0), -6000);

    ASSERT_EQ(set(kImgTriggerMode, 8, 1), 0);
    EXPECT_EQ(accessMode(kAsyncHeight, 1), 7);
    clearJournal();
    EXPECT_EQ(set(kAsyncHeight, 500, 1), 0);
    // The order is part of the expectation: the length is written between two writes of offset 0,
    // all on DMA 1.
    const std::vector<Write> expected = {{kP[1] + "Trigger_Trigger_YOffset", "0", 1},
                                         {kP[1] + "Trigger_Trigger_YLength", "500", 1},
                                         {kP[1] + "Trigger_Trigger_YOffset", "0", 1}};
    EXPECT_EQ(journal(), expected);
}

TEST_F(LineAndImageTrigger, ImageTriggerModeWritesItsTableAndSwitchesAccess) {
    struct Case {
        int mode;
        const char *fval, *select, *trigger, *gated;
        int inputs, height;
    };
    // Four register texts, then the access modes expected for the trigger inputs and for the
    // asynchronous height. Modes 2 and 8 write the same registers and differ only in opening the
    // height; 5 and 6 differ only in the gated height.
    const Case cases[] = {
        {2, "1", "0", "1", "0", 7, 1}, {8, "1", "0", "1", "0", 7, 7}, {5, "1", "0", "2", "0", 7, 1},
        {6, "1", "0", "2", "1", 7, 1}, {9, "0", "1", "0", "0", 1, 1}, {0, "1", "0", "0", "0", 1, 1},
    };
    for (int port : {0, 1}) {
        for (const Case& c : cases) {
            ASSERT_EQ(set(kImgTriggerMode, c.mode, port), 0) << c.mode;
            EXPECT_EQ(peek(kP[port] + "Camera_FvalMode"), c.fval);
            EXPECT_EQ(peek(kP[port] + "Trigger_CameraFVALMode_SelectSource"), c.select);
            EXPECT_EQ(peek(kP[port] + "Trigger_Trigger_ImgTriggerMode"), c.trigger);
            EXPECT_EQ(peek(kP[port] + "Trigger_Trigger_MaxGatedHeight"), c.gated);
            for (int id : kImgTriggerGroup) EXPECT_EQ(accessMode(id, port), c.inputs) << c.mode;
            EXPECT_EQ(accessMode(kAsyncHeight, port), c.height) << c.mode;
        }
        for (int bad : {1, 3, 4, 7}) EXPECT_EQ(set(kImgTriggerMode, bad, port), -6000);
    }
}

// Type 0 is the custom table. Under another type a file name is merely stored, so a missing file
// shows up only when the type is switched; that switch then fails with -2076 and type 3 stays.
TEST_F(LineAndImageTrigger, MissingCustomLutFileKeepsTypeAndAccessModes) {
    ASSERT_EQ(setText(kLutCustomFile, "/nonexistent/dir/table.lut", 0), 0);  // processing: kept only
    EXPECT_EQ(getText(kLutCustomFile, 0), "/nonexistent/dir/table.lut");
    const int before = accessMode(kLutCustomFile, 0);
    EXPECT_EQ(set(kLutType, 0, 0), -2076);
    EXPECT_EQ(get(kLutType, 0), 3);
    EXPECT_EQ(accessMode(kLutCustomFile, 0), before);
    for (int id : kProcessingGroup) EXPECT_EQ(accessMode(id, 0), 7) << id;

    // With an empty file name the custom type loads nothing and switches the access.
    ASSERT_EQ(setText(kLutCustomFile, "", 1), 0);
    EXPECT_EQ(set(kLutType, 0, 1), 0);
    EXPECT_EQ(accessMode(kLutCustomFile, 1), 7);
    for (int id : kProcessingGroup) EXPECT_EQ(accessMode(id, 1), 1) << id;
    // With the custom type active, setting the name loads the file at once, so a missing one is
    // refused here and the previous name is kept.
    EXPECT_EQ(setText(kLutCustomFile, "/nonexistent/dir/table.lut", 1), -2076);
    EXPECT_EQ(getText(kLutCustomFile, 1), "");
}

TEST_F(LineAndImageTrigger, ConfigurationSaveReportsTheHostResult) {
    const std::string file = ::testing::TempDir() + "trigger_save.mcf";
    EXPECT_EQ(setText(kDebugSaveConfig, file.c_str(), 1), 0);
    EXPECT_EQ(std::string(hostFunction<simhost_lastSavedConfig_t>("simhost_lastSavedConfig")()), file);
    EXPECT_EQ(getText(kDebugSaveConfig, 1), file);

    // From here the host's save fails. Its code must reach the caller unchanged, and the parameter
    // must go on reporting the last file that was saved.
    hostFunction<simhost_failCall_t>("simhost_failCall")("Fg_saveConfig", -2068, -2068);
    EXPECT_EQ(setText(kDebugSaveConfig, "other.mcf", 1), -2068);
    EXPECT_EQ(getText(kDebugSaveConfig, 1), file);
    // Calls the export directly to pass a null value pointer, which must be answered with -2070.
    EXPECT_EQ(api->Fg_setParameterWithType(grabber->handle(), kDebugSaveConfig, nullptr, 0, 6), -2070);
}
