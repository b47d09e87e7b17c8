// What the dual area-scan applets publish in their parameter descriptions after a set: the
// geometry maxima and the access modes of the LUT switch. Each case starts the applet
// object inside the test process from the applet's own tables, rows and family
// registration with a small description block of the test in place of the applet's own:
// one unsigned record (maximum 7, access mode 3) per parameter looked at, so that whatever
// a set publishes shows against the same start. Sets go through the object's typed set, as
// the exports hand them on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "AccessLayer.h"
#include "AppletDefinition.h"
#include "AppletFacts.h"
#include "FgPxWrapperImpl.h"
#include "ImageAccess.h"
#include "ParameterHandlers.h"
#include "ParameterInfoTable.h"
#include "StartUp.h"
#include "TableDescriptions.h"
#include "vexa/sim_control.h"

namespace {

using vexa::facts::AppletFacts;
using vexa::tables::DescriptionRow;
using vexa::tables::NodeKind;

constexpr int kWidth = 100, kHeight = 200, kXOffset = 300, kYOffset = 400, kCamType = 11011;
constexpr int kLutEnable = 12030, kLutType = 110017, kSensorWidth = 200220, kSensorHeight = 200221;
constexpr int kLutCustomFile = 300000, kGain = 300002, kGamma = 300003, kOffset = 300004, kInvert = 300005;
constexpr int kVantagePoint = 300112;
constexpr std::uint32_t kStart = 7;  // every record's maximum before a set

struct Record {
    const char* name;
    int id;
};

class AreaLimits : public ::testing::Test {
protected:
    void TearDown() override {
        object_.reset();
        simhost_reset();
    }

    // Starts the applet object with a record of each parameter of `records`.
    void start(const AppletFacts& facts, const std::vector<Record>& records) {
        setenv("VEXADIR5", VEXA_BUILD_DIR, 1);
        rows_ = &facts.accessRows();
        vexa::core::registerFamily(hooks_);
        static vexa::core::ParameterHandlers handlers;
        vexa::access::registerAccessLayer(handlers, *rows_);
        vexa::core::addShadowGetters(handlers, facts.tables());
        descriptions_.push_back({NodeKind::Category, "Limits", -1, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, "", "", "Limits", 1});
        for (const Record& r : records)
            descriptions_.push_back(
                {NodeKind::UInt32, r.name, 0, r.id, 3, 0, kStart, 1, 0, 0, 0, -1, 0, "", "", r.name, 1});
        tables_ = std::make_unique<vexa::tables::AppletTables>(facts.tables());
        tables_->descriptions = descriptions_;
        vexa::core::FamilySteps steps = hooks_.steps;
        steps.makeState = [](FgPxWrapperImpl& applet) { return hooks_.makeState(applet, *rows_); };
        steps.retrievePxParameterIds = &vexa::access::retrievePxParameterIds;
        steps.buildParameterDescriptions = &vexa::core::buildTableDescriptions;
        steps.readDesignMetadata = &vexa::access::readDesignMetadata;
        definition_ = std::make_unique<vexa::core::AppletDefinition>(
            vexa::core::AppletDefinition{*tables_, handlers, steps});
        int error = 1;
        object_.reset(vexa::core::startApplet(*definition_, 0, &error, 1));
        ASSERT_EQ(error, 0);
        ASSERT_NE(object_, nullptr);
    }
    int set(int id, std::int32_t value, int port) { return object_->setParameterWithType(id, &value, port, 2); }
    const ParameterInfoNode* node(int id, int port) { return object_->parameterInfoByProcess.at(port).at(id); }
    std::uint32_t maximum(int id, int port) { return ParameterInfoTable::uint32Maximum(node(id, port)); }
    std::int32_t accessMode(int id, int port) { return ParameterInfoTable::accessMode(node(id, port)); }

private:
    static inline vexa::core::FamilyHooks hooks_;
    static inline const vexa::tables::AccessRows* rows_ = nullptr;
    std::vector<DescriptionRow> descriptions_;
    std::unique_ptr<vexa::tables::AppletTables> tables_;
    std::unique_ptr<vexa::core::AppletDefinition> definition_;
    std::unique_ptr<FgPxWrapper> object_;
};

const std::vector<Record> kGeometry = {{"FG_SENSORWIDTH", kSensorWidth}, {"FG_SENSORHEIGHT", kSensorHeight},
                                       {"FG_WIDTH", kWidth},             {"FG_HEIGHT", kHeight},
                                       {"FG_XOFFSET", kXOffset},         {"FG_YOFFSET", kYOffset}};

// After each set: the maxima it recomputes (the others keep theirs). The frame buffer of
// the design (2^26 words of 64 bits, one bank, 8-bit pixels) bounds the sensor only when
// the image is mirrored in y.
TEST_F(AreaLimits, GeometryMaximaFollowTheVantagePoint) {
    start(vexa::facts::appletOfColour("dual_area", "bayer"), kGeometry);
    struct Case {
        int id;
        std::int32_t value;
        std::vector<std::pair<int, std::uint32_t>> maxima;  // published after the set
    };
    const Case cases[] = {
        {kWidth, 1000, {{kSensorWidth, 16384}, {kSensorHeight, 65535}, {kHeight, 65535}, {kXOffset, 15384},
                        {kYOffset, 64511}}},
        {kHeight, 1000, {{kWidth, 16384}, {kXOffset, 15384}, {kYOffset, 64535}}},
        {kVantagePoint, 1, {{kSensorWidth, 16384}, {kSensorHeight, 65535}, {kWidth, 1024}, {kHeight, 65535},
                            {kXOffset, 24}, {kYOffset, 64535}}},
        {kXOffset, 24, {{kWidth, 1000}}},
        {kSensorWidth, 2048, {{kWidth, 2024}, {kXOffset, 1048}, {kHeight, 65535}, {kYOffset, 64535}}},
        // Mirrored in y: 2^26 x 64 / 8 / (2048 + 63) rows, more than 65535, and 493,901
        // columns for the sensor height of 1024, more than 16384; for 60000 rows 8938,
        // rounded down to 8936; with 16-bit pixels 4469, to 4468.
        {kVantagePoint, 3, {{kSensorWidth, 16384}, {kSensorHeight, 65535}, {kHeight, 1024}, {kYOffset, 24}}},
        {kSensorHeight, 60000, {{kSensorWidth, 8936}, {kHeight, 60000}, {kYOffset, 59000}}},
        {kCamType, 16, {{kSensorWidth, 4468}, {kSensorHeight, 65535}}},
    };
    for (int port : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.id << "=" << c.value << " on port " << port);
            ASSERT_EQ(set(c.id, c.value, port), 0);
            for (const auto& [id, max] : c.maxima) EXPECT_EQ(maximum(id, port), max) << id;
        }
    }
}

// A refused set publishes nothing; a maximum that cannot be computed (a design with a bad
// memory) keeps the one published before.
TEST_F(AreaLimits, FailedSetsAndBadDesignsKeepTheMaxima) {
    start(vexa::facts::appletOfColour("dual_area", "gray"), kGeometry);
    const std::string memory = "Device1_Process1_Buffer_0_DRAM_A_0_DRAM_A_0_";
    ASSERT_EQ(set(kVantagePoint, 2, 1), 0);
    const std::uint32_t sensorWidth = maximum(kSensorWidth, 1);
    EXPECT_EQ(sensorWidth, 16384u);
    simhost_failParameter("Device1_Process1_Buffer_0_TapGeometrySorter_SensorWidth", -77, SIMHOST_FAIL_SET);
    EXPECT_EQ(set(kHeight, 500, 1), -77);
    EXPECT_EQ(maximum(kWidth, 1), 16384u);
    EXPECT_EQ(maximum(kYOffset, 1), 0u);  // 1024 - 1024, from the vantage point's set
    simhost_failParameter("Device1_Process1_Buffer_0_TapGeometrySorter_SensorWidth", 0, SIMHOST_FAIL_SET);
    ASSERT_EQ(simhost_presetValue((memory + "RamAddressWidth").c_str(), "63"), 0);
    ASSERT_EQ(set(kXOffset, 4, 1), 0);
    EXPECT_EQ(maximum(kSensorWidth, 1), sensorWidth);
    EXPECT_EQ(maximum(kWidth, 1), 16380u);
    EXPECT_EQ(maximum(kSensorWidth, 0), kStart);  // port 0 untouched
}

// The processing parameters are read-write only while the LUT is computed (type 3) and
// switched on; the custom file only under the file type. Both setters ask for the modes.
TEST_F(AreaLimits, LutSwitchAndTypeSetTheAccessModes) {
    start(vexa::facts::appletOfColour("dual_area", "gray"),
          {{"FG_LUT_CUSTOM_FILE", kLutCustomFile}, {"FG_PROCESSING_GAIN", kGain}, {"FG_PROCESSING_GAMMA", kGamma},
           {"FG_PROCESSING_OFFSET", kOffset}, {"FG_PROCESSING_INVERT", kInvert}});
    struct Case {
        int id;
        std::int32_t value;
        std::int32_t processing, customFile;  // access modes after the set
    };
    const Case cases[] = {
        {kLutType, 3, 1, 1},   // the switch is off (start value 0)
        {kLutEnable, 1, 7, 1}, {kLutEnable, 0, 1, 1}, {kLutEnable, 1, 7, 1},
        {kLutType, 0, 1, 7},   // file type: read-only whatever the switch
        {kLutEnable, 0, 1, 7}, {kLutEnable, 1, 1, 7}, {kLutType, 3, 7, 1},
    };
    for (int port : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.id << "=" << c.value << " on port " << port);
            ASSERT_EQ(set(c.id, c.value, port), 0);
            for (int id : {kGain, kGamma, kOffset, kInvert}) EXPECT_EQ(accessMode(id, port), c.processing) << id;
            EXPECT_EQ(accessMode(kLutCustomFile, port), c.customFile);
        }
        EXPECT_EQ(accessMode(kGain, 1 - port), port == 0 ? 3 : 7);  // the other port keeps its own
    }
    // A refused switch write keeps the modes.
    simhost_failParameter("Device1_Process0_LookupTable_EnableLUT_Value", -5, SIMHOST_FAIL_SET);
    EXPECT_EQ(set(kLutEnable, 0, 0), -5);
    EXPECT_EQ(accessMode(kGain, 0), 7);
}

}  // namespace
