// The design-metadata reader of the single area-scan applets inside the test process, on
// the reference applet's design with texts edited for each case: counts read as decimal
// numbers, the debug point types, the output-format inputs with their flags, the maximal
// output bits; a bad text stops the reading with the counts at the rows read whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppletFacts.h"
#include "InProcessApplet.h"

using namespace vexa::access;
using vexa::facts::AppletFacts;

namespace {

const std::string P0 = "Device1_Process0_";

const AppletFacts& reference() {
    return *vexa::facts::appletsOf("single_area", [](const AppletFacts& a) { return a.isReference(); }).front();
}

using coretest::Format;
using coretest::formatsOf;

class SingleAreaMetadata : public coretest::InProcessApplet<::testing::Test> {
protected:
    AccessState& start(const coretest::Inits& inits) { return InProcessApplet::start(reference(), inits); }
};

// The design as built: two debug points, the colour inputs 24 (with a converter switch)
// and 48 bits, twelve output bits.
TEST_F(SingleAreaMetadata, TheReferenceDesign) {
    AccessState& state = start({});
    EXPECT_EQ(state.debugPoints[0].count, 2);
    EXPECT_STREQ(state.debugPoints[0].entries[0].name, "Camera");
    EXPECT_EQ(state.debugPoints[0].entries[0].type, kDebugInjectMonitor);
    EXPECT_STREQ(state.debugPoints[0].entries[1].path, "Debug_Output");
    EXPECT_EQ(state.debugPoints[0].entries[1].type, kDebugInject);
    EXPECT_EQ(formatsOf(state.outputFormats[0]), (std::vector<Format>{{2, 8, true}, {6, 16, false}}));
    EXPECT_EQ(state.outputFormats[0].entries[0].selectRegister,
              applet->getPxParameterIdByName((P0 + "OutputFormat_Convert0_VirtualTrash_EnableTrash_Value").c_str()));
    EXPECT_GE(state.outputFormats[0].entries[0].selectRegister, 1);
    EXPECT_EQ(state.outputFormats[0].entries[1].selectRegister, 0);
    EXPECT_EQ(state.maxOutputBits[0], 12);
}

// One edited text per case: what the reading keeps of the debug points, the output formats
// and the maximal output bits (0 when the reading stopped before it).
TEST_F(SingleAreaMetadata, EditedTexts) {
    const std::vector<Format> asBuilt = {{2, 8, true}, {6, 16, false}};
    struct Case {
        const char* name;
        const char* init;
        std::int32_t debugPoints;
        std::vector<Format> formats;
        std::int32_t maxBits;
    };
    const Case cases[] = {
        // counts are decimal numbers: "12" asks for twelve points, and the third is missing
        {"Debug_Entries", "0", 0, asBuilt, 12},
        {"Debug_Entries", "12", 2, {}, 0},
        {"Debug_Entries", "A", 0, {}, 0},
        {"Debug_Entries", "17", 0, {}, 0},
        {"OutputFormat_FG_FORMAT_NoOfInputs", "0", 2, {}, 12},
        {"OutputFormat_FG_FORMAT_NoOfInputs", "12", 2, asBuilt, 12},
        {"OutputFormat_FG_FORMAT_NoOfInputs", "1", 2, {{2, 8, true}}, 12},
        // types compare exactly
        {"Debug_Type1", "injectmonitor", 1, {}, 0},
        {"Debug_Type0", "InjectMonitors", 0, {}, 0},
        {"Debug_Type0", "Inject", 2, asBuilt, 12},
        // the first character of a flag decides
        {"OutputFormat_FG_FORMAT_InputFlag0", "0", 2, {{2, 8, false}, {6, 16, false}}, 12},
        {"OutputFormat_FG_FORMAT_InputFlag0", "2", 2, {{2, 8, false}, {6, 16, false}}, 12},
        {"OutputFormat_FG_FORMAT_InputFlag1", "1", 2, {{2, 8, true}, {6, 16, true}}, 12},
        {"OutputFormat_FG_FORMAT_InputFlag1", "10", 2, {{2, 8, true}, {6, 16, true}}, 12},
        // the maximal bits are the leading digits, 1 to 64
        {"OutputFormat_FG_FORMAT_MaxBits", "16", 2, asBuilt, 16},
        {"OutputFormat_FG_FORMAT_MaxBits", "08", 2, asBuilt, 8},
        {"OutputFormat_FG_FORMAT_MaxBits", "8", 2, asBuilt, 8},
        {"OutputFormat_FG_FORMAT_MaxBits", "64", 2, asBuilt, 64},
        {"OutputFormat_FG_FORMAT_MaxBits", "14bit", 2, asBuilt, 14},
        {"OutputFormat_FG_FORMAT_MaxBits", "65", 2, {}, 0},
        {"OutputFormat_FG_FORMAT_MaxBits", "0", 2, {}, 0},
        {"OutputFormat_FG_FORMAT_MaxBits", "x6", 2, {}, 0},
        {"OutputFormat_FG_FORMAT_MaxBits", "99999999999", 2, {}, 0},
        // input texts by the format table, exactly
        {"OutputFormat_FG_FORMAT_Input1", "FG_RGBX64", 2, {{2, 8, true}, {416, 16, false}}, 12},
        {"OutputFormat_FG_FORMAT_Input1", "FG_GRAY16", 2, {{2, 8, true}, {1, 16, false}}, 12},
        {"OutputFormat_FG_FORMAT_Input0", "FG_COL48", 2, {{6, 16, true}, {6, 16, false}}, 12},
        {"OutputFormat_FG_FORMAT_Input0", "FG_GRAY10", 2, {{21, 10, true}, {6, 16, false}}, 12},
        {"OutputFormat_FG_FORMAT_Input1", "fg_col48", 2, {{2, 8, true}}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "=" << c.init);
        AccessState& state = start({{P0 + c.name, c.init}});
        EXPECT_EQ(state.debugPoints[0].count, c.debugPoints);
        EXPECT_EQ(formatsOf(state.outputFormats[0]), c.formats);
        EXPECT_EQ(state.maxOutputBits[0], c.maxBits);
        object.reset();
    }
}

// Names and paths longer than their room are cut to it; the host's text is read whole.
TEST_F(SingleAreaMetadata, LongNamesAndPathsAreCut) {
    const std::string longText(300, 'n');
    AccessState& state = start({{P0 + "Debug_Name0", longText}, {P0 + "Debug_Path1", longText}});
    ASSERT_EQ(state.debugPoints[0].count, 2);
    EXPECT_EQ(std::string(state.debugPoints[0].entries[0].name), longText.substr(0, 127));
    EXPECT_EQ(std::string(state.debugPoints[0].entries[1].path), longText.substr(0, 127));
    EXPECT_EQ(formatsOf(state.outputFormats[0]).size(), 2u);
}

}  // namespace
