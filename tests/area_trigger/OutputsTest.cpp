// Trigger output routing through the exports, on both ports of every dual area-scan applet:
// source codes to select index and invert flag, the board outputs' shared codes (also when a
// write fails) and the camera-control lines of each port.
#include "TriggerSession.h"

namespace {
using namespace triggertest;

constexpr int kGpo0 = 200384, kFrontGpo0 = 200392, kCc0 = 300250;

class Outputs : public TriggerSession {
protected:
    std::string gpo(int k) const { return trigger() + "TriggerOutput_SelectOutput_Select" + std::to_string(k) + "_"; }
    std::string cc(int port, int k) const {
        return trigger() + "TriggerOutput_CameraControl" + std::to_string(port) + "_Select" + std::to_string(k) + "_";
    }
    std::vector<Write> routed(const std::string& output, const char* select, const char* invert, int port) const {
        return {{output + "Select_Select_Value", select, dma(port)}, {output + "Polarity_Invert", invert, dma(port)}};
    }
};

// A relative generator code names the generators of the port it is set through; both ports
// then read the encoded code of the output.
TEST_P(Outputs, BoardOutputsRouteAndShareTheirEncodedCode) {
    struct Case {
        int id, port, code;
        const char* select;
        const char* invert;
        int reads;
    } const cases[] = {
        {kGpo0, 0, 0, "0", "0", 50},            // PULSEGEN0 through port 0
        {kGpo0, 1, 0, "4", "0", 54},            // ... through port 1
        {kGpo0 + 3, 1, 8, "6", "1", 66},        // NOT_PULSEGEN2 through port 1
        {kGpo0 + 7, 0, 5, "20", "1", 5},        // VCC
        {kGpo0 + 6, 1, 4, "20", "0", 4},        // GND
        {kFrontGpo0 + 1, 0, 43, "19", "1", 43}, // NOT_BYPASS_FRONT_GPI_3
        {kFrontGpo0, 1, 57, "7", "0", 57},      // CAM_B_PULSEGEN3
        {kGpo0 + 2, 0, 27, "15", "1", 27},      // NOT_BYPASS_GPI_7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << "=" << c.code << " through port " << c.port);
        const std::string output = c.id >= kFrontGpo0
                                       ? trigger() + "TriggerOutput_SelectFrontOutput_Select" + std::to_string(c.id - kFrontGpo0) + "_"
                                       : gpo(c.id - kGpo0);
        clearJournal();
        EXPECT_EQ(set(c.id, c.code, c.port), 0);
        EXPECT_EQ(journal(), routed(output, c.select, c.invert, c.port));
        EXPECT_EQ(get(c.id, 0), c.reads);
        EXPECT_EQ(get(c.id, 1), c.reads);
    }
}

// The code itself, not encoded, drives the port's own line: a relative code the port's
// generators, an absolute one may name the other camera's.
TEST_P(Outputs, CameraControlLinesBelongToTheirPort) {
    clearJournal();
    EXPECT_EQ(set(kCc0, 0, 1), 0);
    EXPECT_EQ(set(kCc0, 57, 0), 0);
    EXPECT_EQ(set(kCc0 + 3, 9, 0), 0);
    std::vector<Write> expected = routed(cc(1, 0), "4", "0", 1);
    for (const Write& w : routed(cc(0, 0), "7", "0", 0)) expected.push_back(w);
    for (const Write& w : routed(cc(0, 3), "3", "1", 0)) expected.push_back(w);
    EXPECT_EQ(journal(), expected);
    EXPECT_EQ(get(kCc0, 1), 0);
    EXPECT_EQ(get(kCc0, 0), 57);
    EXPECT_EQ(get(kCc0 + 3, 0), 9);
    EXPECT_EQ(get(kCc0 + 3, 1), 5);
}

TEST_P(Outputs, CodesOutsideTheTableAreRefused) {
    for (int port : {0, 1}) {
        clearJournal();
        for (int code : {18, 44, 58, 68, -1}) {
            for (int id : {kGpo0, kFrontGpo0 + 1, kCc0 + 2}) expectSet(id, code, port, -6000);
        }
        EXPECT_TRUE(journal().empty());
        EXPECT_EQ(get(kGpo0, 0), 60);
    }
}

// A failed write leaves the board output's shared code on both ports and the port's own value
// as they were; the select register already written keeps its new index.
TEST_P(Outputs, AFailedWriteLeavesTheSharedCode) {
    for (int port : {0, 1}) {
        fail(gpo(1) + "Polarity_Invert", -2031);
        clearJournal();
        EXPECT_EQ(set(kGpo0 + 1, 2, port), -2031);
        EXPECT_EQ(journal(), (std::vector<Write>{{gpo(1) + "Select_Select_Value", port == 0 ? "2" : "6", dma(port)}}));
        EXPECT_EQ(get(kGpo0 + 1, 0), 61);
        EXPECT_EQ(get(kGpo0 + 1, 1), 61);
        fail(gpo(1) + "Polarity_Invert", 0);
    }
    fail(cc(1, 0) + "Polarity_Invert", -2031);
    expectSet(kCc0, 3, 1, -2031);
}

// The start values applied through the setters, port 0 then port 1 (camera-control lines,
// GPO 0 to 7, front GPO 0 and 1): the board outputs carry port 1's encoding of them.
TEST_P(Outputs, AfterTheStartValuesTheBoardOutputsCarryPortOnesEncoding) {
    const int ccStarts[] = {6, 5, 5, 5};
    const int outputStarts[] = {60, 61, 5, 5, 6, 7, 5, 5, 60, 64};
    for (int port : {0, 1}) {
        for (int k = 0; k < 4; ++k) ASSERT_EQ(set(kCc0 + k, ccStarts[k], port), 0);
        for (int k = 0; k < 10; ++k) ASSERT_EQ(set(kGpo0 + k, outputStarts[k], port), 0);
    }
    const std::vector<int> expected = {60, 61, 5, 5, 64, 65, 5, 5, 60, 64};
    for (int port : {0, 1}) {
        std::vector<int> reads;
        for (int k = 0; k < 10; ++k) reads.push_back(get(kGpo0 + k, port));
        EXPECT_EQ(reads, expected) << port;
    }
    EXPECT_EQ(peek(gpo(4) + "Select_Select_Value"), "4");
    EXPECT_EQ(peek(gpo(5) + "Select_Select_Value"), "5");
}

INSTANTIATE_TEST_SUITE_P(DualArea, Outputs, ::testing::ValuesIn(areaApplets()), vexa::facts::AppletName());

}  // namespace
