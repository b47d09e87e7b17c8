// The design-metadata reader inside the test process, on the tables of the gray and Bayer
// dual area-scan applets and designs edited for each case: the output formats, the maximal
// output bits, the debug points, the DMA index of each read (the dual line-scan gray applet
// beside them) and the start values it leaves in the applet's state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AccessLayer.h"
#include "AppletFacts.h"
#include "DesignText.h"
#include "FgPxWrapperImpl.h"
#include "InProcessApplet.h"
#include "ImageAccess.h"
#include "StartUp.h"
#include "vexa/sim_control.h"

using namespace vexa::access;

namespace {

const std::string P0 = "Device1_Process0_";
const std::string P1 = "Device1_Process1_";
using coretest::Inits;

class MetadataReader : public coretest::InProcessApplet<::testing::Test> {
protected:
    using InProcessApplet::start;
    // Starts an applet object of the dual area-scan applet in `colour` on its design with
    // some texts replaced.
    AccessState& start(const char* colour, const Inits& inits) {
        return start(vexa::facts::appletOfColour("dual_area", colour), inits);
    }
    AccessState& gray(const Inits& inits = {}) { return start("gray", inits); }
    int designId(const std::string& name) { return applet->getPxParameterIdByName(name.c_str()); }
};

using coretest::Format;
using coretest::formatsOf;

TEST_F(MetadataReader, OutputFormatsOfTheGrayDesign) {
    AccessState& state = gray();
    for (int port : {0, 1}) {
        SCOPED_TRACE(port);
        const auto& table = state.outputFormats[static_cast<std::size_t>(port)];
        EXPECT_EQ(formatsOf(table), (std::vector<Format>{{3, 8, true}, {21, 10, true}, {22, 12, true}, {1, 16, false}}));
        EXPECT_EQ(state.maxOutputBits[static_cast<std::size_t>(port)], 16);
        const std::string p = port == 0 ? P0 : P1;
        EXPECT_EQ(table.entries[0].selectRegister, designId(p + "OutputFormat_Convert0_VirtualTrash_EnableTrash_Value"));
        EXPECT_GE(table.entries[0].selectRegister, 1);
        EXPECT_EQ(table.entries[3].selectRegister, 0);
        EXPECT_EQ(state.debugPoints[static_cast<std::size_t>(port)].count, 2);
    }
}

TEST_F(MetadataReader, EditedFormatTexts) {
    AccessState& state = gray({{P0 + "OutputFormat_FG_FORMAT_Input0", "FG_GRAY12"},
                               {P0 + "OutputFormat_FG_FORMAT_InputFlag1", "\"\""},
                               {P0 + "OutputFormat_FG_FORMAT_InputFlag2", "0"},
                               {P0 + "OutputFormat_FG_FORMAT_InputFlag3", "1"},
                               {P0 + "OutputFormat_FG_FORMAT_MaxBits", "12"},
                               {P1 + "OutputFormat_FG_FORMAT_NoOfInputs", "1"}});
    const auto& port0 = state.outputFormats[0];
    EXPECT_EQ(formatsOf(port0), (std::vector<Format>{{22, 12, true}, {21, 10, false}, {22, 12, false}, {1, 16, true}}));
    EXPECT_EQ(port0.entries[1].selectRegister, 0);
    EXPECT_EQ(port0.entries[2].selectRegister, 0);
    // the flag asks for the select register by name; this design has none for input 3
    EXPECT_EQ(port0.entries[3].selectRegister, 0);
    EXPECT_EQ(state.maxOutputBits[0], 12);
    EXPECT_EQ(formatsOf(state.outputFormats[1]), (std::vector<Format>{{3, 8, true}}));
    EXPECT_EQ(state.maxOutputBits[1], 16);
}

// The host's typed get, recorded: the design id and DMA index of every read.
Fg_getParameterWithType_t hostGet = nullptr;
std::vector<std::pair<std::int32_t, std::uint32_t>> reads;
int recordingGet(VexaGrabber* host, std::int32_t id, void* value, std::uint32_t dma, std::int32_t type) {
    reads.emplace_back(id, dma);
    return hostGet(host, id, value, dma, type);
}

// Every metadata text of a port is read with the port's DMA index, the input flags of the
// output formats too; the dual line-scan gray applet reads its input flags with DMA index 0.
TEST_F(MetadataReader, EveryTextIsReadWithThePortsDmaIndex) {
    const struct {
        const vexa::facts::AppletFacts& applet;
        bool flagsOnDma0;
    } cases[] = {{vexa::facts::appletOfColour("dual_area", "gray"), false},
                 {vexa::facts::appletOfColour("dual_line", "gray"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.applet.name);
        start(c.applet);
        auto& get = applet->getHostFunctionTable().Fg_getParameterWithType;
        hostGet = get;
        get = &recordingGet;
        reads.clear();
        readDesignMetadata(*applet);
        get = hostGet;
        for (std::uint32_t port : {0u, 1u}) {
            const std::string p = port == 0 ? P0 : P1;
            for (const char* name : {"Debug_Entries", "Debug_Type1", "OutputFormat_FG_FORMAT_NoOfInputs",
                                     "OutputFormat_FG_FORMAT_MaxBits", "OutputFormat_FG_FORMAT_Input0",
                                     "OutputFormat_FG_FORMAT_InputFlag0", "OutputFormat_FG_FORMAT_InputFlag1"}) {
                const int id = designId(p + name);
                const bool flag = std::string(name).find("InputFlag") != std::string::npos;
                std::vector<std::uint32_t> dmas;
                for (const auto& [read, dma] : reads)
                    if (read == id) dmas.push_back(dma);
                EXPECT_EQ(dmas, std::vector<std::uint32_t>{flag && c.flagsOnDma0 ? 0u : port}) << p + name;
            }
        }
        object.reset();
    }
}

// A failed read ends the reading; what it did not reach keeps its start value.
TEST_F(MetadataReader, ReadingStopsAtTheFirstBadText) {
    struct Case {
        const char* name;
        const char* init;
        std::int32_t debugPoints[2];
        std::int32_t formats[2];
    };
    const Case cases[] = {
        {"Device1_Process0_Debug_Entries", "0", {0, 2}, {4, 4}},
        {"Device1_Process0_Debug_Type1", "Monitor", {1, 0}, {0, 0}},
        {"Device1_Process0_OutputFormat_FG_FORMAT_MaxBits", "x6", {2, 0}, {0, 0}},
        {"Device1_Process0_OutputFormat_FG_FORMAT_Input2", "FG_GRAY13", {2, 0}, {2, 0}},
        {"Device1_Process1_OutputFormat_FG_FORMAT_NoOfInputs", "17", {2, 2}, {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "=" << c.init);
        AccessState& state = gray({{c.name, c.init}});
        for (std::size_t port : {0u, 1u}) {
            EXPECT_EQ(state.debugPoints[port].count, c.debugPoints[port]) << port;
            EXPECT_EQ(state.outputFormats[port].count, c.formats[port]) << port;
            EXPECT_EQ(state.simulator[port].width, 1024u);
            EXPECT_EQ(state.simulator[port].height, 1024u);
            EXPECT_EQ(state.simulator[port].lineGap, 0u);
            EXPECT_EQ(state.simulator[port].frameGap, 0u);
            EXPECT_EQ(state.simulator[port].clock, 499999999.99999994);
            EXPECT_EQ(state.simulator[port].frameRate, 10.0);
        }
        EXPECT_EQ(state.shared(200388), 6);
        EXPECT_EQ(state.shared(200393), 64);
        object.reset();
    }
}

// The Bayer applet starts both ports on pattern 2, whether the reading gets there or not.
TEST_F(MetadataReader, BayerPatternStart) {
    for (const char* count : {"2", "?"}) {
        SCOPED_TRACE(count);
        AccessState& state = start("bayer", {{P0 + "Debug_Entries", count}});
        EXPECT_EQ(state.bayerPattern[0], 2);
        EXPECT_EQ(state.bayerPattern[1], 2);
        EXPECT_EQ(state.outputFormats[0].count, 0);
        object.reset();
    }
}

}  // namespace
