// What the gray dual area-scan applet does of its own, through its exports on both ports,
// against the host stand-in's journal and designs edited for a case: the output format with
// the design's select registers, and the fill level of its two frame-buffer banks.
#include <string>
#include <utility>
#include <vector>

#include "AppletSession.h"
#include "DesignText.h"
#include "vexa/sim_control.h"

namespace {

using namespace coretest;
using Inits = std::vector<std::pair<std::string, std::string>>;

constexpr int kFormat = 700, kFillLevel = 110086;

const vexa::facts::AppletFacts& grayArea() { return vexa::facts::appletOfColour("dual_area", "gray"); }

class GrayArea : public AppletSession {
protected:
    GrayArea() : AppletSession({.applet = grayArea().name, .openInSetUp = false, .successfulWritesOnly = true}) {}
    void TearDown() override {
        AppletSession::TearDown();
        simrun_useDesign(nullptr);
    }
    // Opens the applet on its design with the texts of both ports' inputs replaced.
    void openWith(const Inits& inits) {
        DesignText design(grayArea().name);
        for (int port : {0, 1})
            for (const auto& [name, init] : inits) design.init(prefix(port) + "OutputFormat_FG_FORMAT_" + name, init);
        ASSERT_EQ(simrun_useDesign(design.text().c_str()), 0);
        open();
        clearJournal();
    }
    static std::string select(int port, int input) {
        return prefix(port) + "OutputFormat_Convert" + std::to_string(input) + "_VirtualTrash_EnableTrash_Value";
    }
    // The writes of a format change: the select registers (DMA index 0 on both ports), the
    // output shift of left alignment (16 bits less the format's), the chosen input.
    static std::vector<Write> formatWrites(int port, const std::vector<const char*>& selects, int shift, int input) {
        std::vector<Write> out;
        for (std::size_t j = 0; j < selects.size(); ++j)
            if (selects[j] != nullptr) out.push_back({select(port, static_cast<int>(j)), selects[j], 0});
        const auto dma = static_cast<std::uint32_t>(port);
        out.push_back({prefix(port) + "OutputFormat_DynamicShift_Shift_Value", std::to_string(shift), dma});
        out.push_back({prefix(port) + "OutputFormat_FG_FORMAT_SelectSource", std::to_string(input), dma});
        return out;
    }
};

// The design's inputs: 8, 10 and 12 bits with select registers, 16 bits without. The input
// of the format gets 0, every other one with a register 1.
TEST_F(GrayArea, FormatSelectsItsInput) {
    openWith({});
    struct Case {
        std::int32_t format;
        std::vector<const char*> selects;  // per input, null: no register
        int shift, input;
    };
    const Case cases[] = {{21, {"1", "0", "1", nullptr}, 6, 1},
                          {1, {"1", "1", "1", nullptr}, 0, 3},
                          {3, {"0", "1", "1", nullptr}, 8, 0}};
    for (int port : {0, 1}) {
        for (const Case& c : cases) {
            clearJournal();
            ASSERT_EQ(set(kFormat, c.format, port), 0) << c.format;
            EXPECT_EQ(journal(), formatWrites(port, c.selects, c.shift, c.input)) << c.format;
            EXPECT_EQ(get(kFormat, port), c.format);
        }
    }
}

// Inputs {16 bits, 8 bits}, both with a register: 8 bits selects the second.
TEST_F(GrayArea, FormatOfAnotherInputOrder) {
    openWith({{"NoOfInputs", "2"}, {"Input0", "FG_GRAY16"}, {"InputFlag0", "1"}, {"Input1", "FG_GRAY"},
              {"InputFlag1", "1"}});
    for (int port : {0, 1}) {
        clearJournal();
        ASSERT_EQ(set(kFormat, 3, port), 0);
        EXPECT_EQ(journal(), formatWrites(port, {"1", "0"}, 8, 1));
    }
}

// A format the design does not offer is refused before any register is written.
TEST_F(GrayArea, FormatTheDesignLacksWritesNothing) {
    openWith({{"Input2", "FG_GRAY16"}, {"InputFlag2", "0"}});
    for (int port : {0, 1}) {
        ASSERT_EQ(set(kFormat, 21, port), 0);
        clearJournal();
        EXPECT_EQ(set(kFormat, 22, port), -6000);
        EXPECT_TRUE(readJournal().empty());  // not even a refused write
        EXPECT_EQ(get(kFormat, port), 21);
    }
}

// 100 after an overflow (no bank is read then), else the fuller of the two banks; a failed
// read of the second bank leaves the first bank's level in the value.
TEST_F(GrayArea, FillLevelIsTheFullerBank) {
    openWith({});
    struct Case {
        const char *overflow, *bank0, *bank1;
        std::uint32_t level;
    };
    const Case cases[] = {{"0", "30", "70", 70}, {"0", "70", "30", 70}, {"0", "0", "0", 0}, {"2", "5", "6", 6}};
    for (int port : {0, 1}) {
        const std::string buffer = prefix(port) + "Buffer_0_DRAM_A_0_";
        for (const Case& c : cases) {
            preset(prefix(port) + "Overflow_OverflowOccurred", c.overflow);
            preset(buffer + "FillLevel", c.bank0);
            preset(buffer + "DRAM_A_1_FillLevel", c.bank1);
            EXPECT_EQ(getAs<std::uint32_t>(kFillLevel, port, 2), c.level) << c.bank0 << "/" << c.bank1;
        }
        preset(buffer + "FillLevel", "30");
        fail(buffer + "DRAM_A_1_FillLevel", -9, SIMHOST_FAIL_GET);
        EXPECT_EQ(getAs<std::uint32_t>(kFillLevel, port, 2, -9, 12345u), 30u);
        fail(buffer + "FillLevel", -9, SIMHOST_FAIL_GET);
        preset(prefix(port) + "Overflow_OverflowOccurred", "1");
        EXPECT_EQ(getAs<std::uint32_t>(kFillLevel, port, 2), 100u);
    }
}

}  // namespace
