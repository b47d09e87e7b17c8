// What the dual area-scan applets publish in their own description trees after a set,
// through the exports on both ports: the geometry maxima and the access modes of the LUT
// switch. Before each set the records looked at are given a mark (maximum 7, access mode
// 3), so that whatever the set rewrites shows, also where it equals what the record held.
#include <string>
#include <utility>
#include <vector>

#include "OpenedApplet.h"

namespace {

using namespace coretest;

constexpr int kWidth = 100, kHeight = 200, kXOffset = 300, kYOffset = 400, kCamType = 11011;
constexpr int kLutEnable = 12030, kLutType = 110017, kSensorWidth = 200220, kSensorHeight = 200221;
constexpr int kLutCustomFile = 300000, kGain = 300002, kGamma = 300003, kOffset = 300004, kInvert = 300005;
constexpr int kVantagePoint = 300112;
constexpr std::uint32_t kMark = 7;  // a record's maximum before a set
constexpr std::int32_t kMarkMode = 3;

const int kGeometry[] = {kSensorWidth, kSensorHeight, kWidth, kHeight, kXOffset, kYOffset};
const int kLutRecords[] = {kLutCustomFile, kGain, kGamma, kOffset, kInvert};

class AreaLimits : public OpenedApplet {
protected:
    explicit AreaLimits(const char* colour) : OpenedApplet(vexa::facts::appletOfColour("dual_area", colour).name) {}
    // The frame buffer of both ports: 2^27 / 2 words of 64 bits per bank.
    void frameBuffer(const std::string& memory) {
        for (int port : {0, 1}) {
            preset(kP[port] + memory + "RamAddressWidth", "27");
            preset(kP[port] + memory + "RamDataWidth", "64");
        }
    }
    template <std::size_t N>
    void mark(const int (&ids)[N], int port) {
        for (int id : ids) {
            liveRecord(id, port).value.u32.max = kMark;
            liveRecord(id, port).accessMode = kMarkMode;
        }
    }
    std::uint32_t maximum(int id, int port) { return liveRecord(id, port).value.u32.max; }
};

class BayerLimits : public AreaLimits {
protected:
    BayerLimits() : AreaLimits("bayer") {}
};
class GrayLimits : public AreaLimits {
protected:
    GrayLimits() : AreaLimits("gray") {}
};

// After each set exactly the maxima it recomputes (the others keep the mark). The frame
// buffer (2^26 words of 64 bits, one bank, 8-bit pixels) bounds the sensor only when the
// image is mirrored in y.
TEST_F(BayerLimits, GeometryMaximaFollowTheVantagePoint) {
    frameBuffer("Buffer_0_DRAM_A_0_");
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
        {kXOffset, 24, {{kSensorWidth, 16384}, {kSensorHeight, 65535}, {kWidth, 1000}}},
        {kSensorWidth, 2048, {{kSensorHeight, 65535}, {kWidth, 2024}, {kHeight, 65535}, {kXOffset, 1048},
                              {kYOffset, 64535}}},
        // Mirrored in y: 2^26 x 64 / 8 / (2048 + 63) rows, more than 65535, and 493,901
        // columns for the sensor height of 1024, more than 16384; for 60000 rows 8938,
        // rounded down to 8936, but no more than 8884 leave room for 60000 rows
        // (2^26 x 64 / 8 / (8884 + 63) = 60005, for 8885 columns 59999); with 16-bit pixels
        // 4469, to 4468, and 4410 for the rows (60012, for 4411 columns 59999).
        {kVantagePoint, 3, {{kSensorWidth, 16384}, {kSensorHeight, 65535}, {kWidth, 2024}, {kHeight, 1024},
                            {kXOffset, 1048}, {kYOffset, 24}}},
        {kSensorHeight, 60000, {{kSensorWidth, 8884}, {kWidth, 2024}, {kHeight, 60000}, {kXOffset, 1048},
                                {kYOffset, 59000}}},
        {kYOffset, 8, {{kSensorHeight, 65535}, {kHeight, 59992}}},
        {kCamType, 16, {{kSensorWidth, 4410}, {kSensorHeight, 65535}}},
    };
    for (int port : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.id << "=" << c.value << " on port " << port);
            mark(kGeometry, port);
            mark(kGeometry, 1 - port);
            ASSERT_EQ(set(c.id, c.value, port), 0);
            for (int id : kGeometry) {
                std::uint32_t expected = kMark;
                for (const auto& [recomputed, max] : c.maxima)
                    if (recomputed == id) expected = max;
                EXPECT_EQ(maximum(id, port), expected) << id;
                EXPECT_EQ(maximum(id, 1 - port), kMark) << id << " on the other port";
            }
        }
    }
}

// A refused set publishes nothing; a maximum that cannot be computed (a design with a bad
// memory) keeps the one published before.
TEST_F(GrayLimits, FailedSetsAndBadDesignsKeepTheMaxima) {
    const std::string memory = kP[1] + "Buffer_0_DRAM_A_0_DRAM_A_0_";
    frameBuffer("Buffer_0_DRAM_A_0_DRAM_A_0_");
    mark(kGeometry, 1);
    ASSERT_EQ(set(kVantagePoint, 2, 1), 0);
    EXPECT_EQ(maximum(kSensorWidth, 1), 16384u);
    EXPECT_EQ(maximum(kSensorHeight, 1), 65535u);
    EXPECT_EQ(maximum(kXOffset, 1), 15360u);
    EXPECT_EQ(maximum(kYOffset, 1), 0u);  // 1024 - 1024
    mark(kGeometry, 1);
    fail(kP[1] + "Buffer_0_TapGeometrySorter_SensorWidth", -77);
    EXPECT_EQ(set(kHeight, 500, 1), -77);
    EXPECT_EQ(set(kHeight, 0, 1), -6000);
    for (int id : kGeometry) EXPECT_EQ(maximum(id, 1), kMark) << id;
    // With an address width of 63 neither sensor maximum can be computed at vantage point 2.
    fail(kP[1] + "Buffer_0_TapGeometrySorter_SensorWidth", 0);
    preset(memory + "RamAddressWidth", "63");
    ASSERT_EQ(set(kXOffset, 4, 1), 0);
    EXPECT_EQ(maximum(kSensorWidth, 1), kMark);
    EXPECT_EQ(maximum(kSensorHeight, 1), kMark);
    EXPECT_EQ(maximum(kWidth, 1), 16380u);
}

// The processing parameters are read-write only while the LUT is computed (type 3) and
// switched on; the custom file only under the file type. Both setters ask for the modes;
// the other port's records stay.
TEST_F(GrayLimits, LutSwitchAndTypeSetTheAccessModes) {
    struct Case {
        int id;
        std::int32_t value;
        std::int32_t processing, customFile;  // access modes after the set
    };
    const Case cases[] = {
        {kLutType, 3, 1, 1},   // the switch is off (start value 0)
        {kLutEnable, 1, 7, kMarkMode}, {kLutEnable, 0, 1, kMarkMode}, {kLutEnable, 1, 7, kMarkMode},
        {kLutType, 0, 1, 7},   // file type: read-only whatever the switch
        {kLutEnable, 0, 1, kMarkMode}, {kLutEnable, 1, 1, kMarkMode}, {kLutType, 3, 7, 1},
    };
    for (int port : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.id << "=" << c.value << " on port " << port);
            mark(kLutRecords, port);
            mark(kLutRecords, 1 - port);
            ASSERT_EQ(set(c.id, c.value, port), 0);
            for (int id : {kGain, kGamma, kOffset, kInvert}) EXPECT_EQ(accessMode(id, port), c.processing) << id;
            EXPECT_EQ(accessMode(kLutCustomFile, port), c.customFile);
            for (int id : kLutRecords) EXPECT_EQ(accessMode(id, 1 - port), kMarkMode) << id;
        }
    }
    // A refused switch write keeps the modes.
    mark(kLutRecords, 0);
    fail(kP[0] + "LookupTable_EnableLUT_Value", -5);
    EXPECT_EQ(set(kLutEnable, 0, 0), -5);
    for (int id : kLutRecords) EXPECT_EQ(accessMode(id, 0), kMarkMode) << id;
}

}  // namespace
