// The LUT state the getters report, in a gray applet (one table) and a colour applet (red,
// green and blue) on every port: after a table write the design refuses, after a
// configuration load whose LUT type is refused, and after a load that fails.
#include <cstdio>
#include <string>
#include <vector>

#include "OpenedApplet.h"
#include "TestFiles.h"

using namespace coretest;
using vexa::facts::AppletFacts;
using vexa::facts::AppletName;
using vexa::facts::appletOfColour;

namespace {

constexpr int kLutType = 110017, kLutSaveFile = 110021, kLutCustomFile = 300000;
constexpr int kLutValue = 300001, kGain = 300002, kGamma = 300003;
constexpr int kLutRed = 300009, kLutGreen = 300010, kLutBlue = 300011;
constexpr int kRefused = -43;

std::vector<const AppletFacts*> grayAndColour() {
    return {&appletOfColour("dual_line", "gray"), &appletOfColour("dual_area", "rgb")};
}

class LutState : public OpenedApplet, public ::testing::WithParamInterface<const AppletFacts*> {
protected:
    LutState() : OpenedApplet(GetParam()->name) {}

    bool colour() const { return !GetParam()->is("colour", "gray"); }
    std::uint32_t entries() const { return 1u << GetParam()->number("lutInBits"); }
    // The port's LUT parameters (FG_LUT_VALUE, or those of red, green and blue) and the
    // design parameters they write, in the order the tables are written.
    std::vector<int> lutIds() const {
        return colour() ? std::vector<int>{kLutRed, kLutGreen, kLutBlue} : std::vector<int>{kLutValue};
    }
    std::string design(int port, std::size_t channel) const {
        static const char* const kColour[] = {"LookupTable_R_LUTcontent", "LookupTable_G_LUTcontent",
                                              "LookupTable_B_LUTcontent"};
        return kP[port] + (colour() ? kColour[channel] : "LookupTable_LookupTable_LUTcontent");
    }
    std::vector<std::int32_t> read(int id, int port) {
        std::vector<std::int32_t> values(entries(), -1);
        FieldValueBlock block{2, 0, entries(), values.data()};
        EXPECT_EQ(api->Fg_getParameterWithType(grabber->handle(), id, &block, port, 4096), 0);
        return values;
    }
    static std::string asText(const std::vector<std::int32_t>& values) {
        std::string text;
        for (std::int32_t v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
        return text;
    }
    // The n-th design write from now (1: the next one) is refused; 0 removes the failure.
    static void failNthWrite(int n, int code) {
        hostFunction<simhost_failNthWrite_t>("simhost_failNthWrite")(n, code);
    }
    // Every table of the port reads `expected` and its design holds it.
    void expectTables(int port, const std::vector<std::int32_t>& expected) {
        for (std::size_t c = 0; c < lutIds().size(); ++c) {
            EXPECT_EQ(read(lutIds()[c], port), expected) << design(port, c);
            EXPECT_EQ(peek(design(port, c)), asText(expected)) << design(port, c);
        }
    }
};

// A rebuild or a LUT file load that one table's design write refuses: the setter's value
// goes back, the tables written before it get their earlier ones back (the latest first),
// so every table reads what its design holds, and the LUT save writes those tables. Where
// a write-back is refused too, that table keeps the new one its design holds.
TEST_P(LutState, ARefusedTableWriteLeavesTheTablesInEffect) {
    struct Case {
        bool fileLoad;
        std::size_t refused;     // the channel whose write is refused
        bool writeBackRefused;   // and the write-back of the first channel (colour only)
    };
    const Case cases[] = {{false, 0, false}, {false, 1, false}, {false, 2, false}, {false, 2, true},
                          {true, 0, false},  {true, 1, false},  {true, 2, false},  {true, 1, true}};
    const TempDir dir;
    for (int port = 0; port < GetParam()->ports; ++port) {
        for (const Case& c : cases) {
            if (c.refused >= lutIds().size()) continue;
            SCOPED_TRACE(::testing::Message() << "port " << port << (c.fileLoad ? " file load" : " rebuild")
                                              << ", channel " << c.refused << " refused"
                                              << (c.writeBackRefused ? ", write-back refused" : ""));
            // The gamma-2 table as a file, then the gamma-1 table in effect.
            const std::string gamma2File = dir.file("gamma2.lut"), before = dir.file("before.lut"),
                              after = dir.file("after.lut");
            ASSERT_EQ(set(kLutType, 3, port), 0);
            ASSERT_EQ(setDouble(kGamma, 2.0, port), 0);
            const std::vector<std::int32_t> gamma2 = read(lutIds()[0], port);
            ASSERT_EQ(setText(kLutSaveFile, gamma2File.c_str(), port), 0);
            ASSERT_EQ(setDouble(kGamma, 1.0, port), 0);
            const std::vector<std::int32_t> gamma1 = read(lutIds()[0], port);
            ASSERT_NE(gamma1, gamma2);
            ASSERT_EQ(setText(kLutSaveFile, before.c_str(), port), 0);
            if (c.fileLoad) {
                ASSERT_EQ(setText(kLutCustomFile, "", port), 0);
                ASSERT_EQ(set(kLutType, 0, port), 0);
            }

            fail(design(port, c.refused), kRefused);
            // The writes run red, green, blue, then the write-backs back to the first table.
            if (c.writeBackRefused) failNthWrite(2 * static_cast<int>(c.refused) + 1, kRefused);
            if (c.fileLoad) {
                EXPECT_EQ(setText(kLutCustomFile, gamma2File.c_str(), port), kRefused);
                EXPECT_EQ(getText(kLutCustomFile, port), "");
            } else {
                EXPECT_EQ(setDouble(kGamma, 2.0, port), kRefused);
                EXPECT_EQ(getDouble(kGamma, port), 1.0);
            }
            fail(design(port, c.refused), 0);
            failNthWrite(0, 0);

            if (!c.writeBackRefused) {
                expectTables(port, gamma1);
                ASSERT_EQ(setText(kLutSaveFile, after.c_str(), port), 0);
                EXPECT_EQ(readFile(after), readFile(before));
                continue;
            }
            // The first table's write-back was refused: it keeps the gamma-2 table, the
            // others the gamma-1 table.
            for (std::size_t ch = 0; ch < lutIds().size(); ++ch) {
                const std::vector<std::int32_t>& expected = ch == 0 ? gamma2 : gamma1;
                EXPECT_EQ(read(lutIds()[ch], port), expected) << design(port, ch);
                EXPECT_EQ(peek(design(port, ch)), asText(expected)) << design(port, ch);
            }
        }
    }
}

// A configuration saved with a custom LUT type and gain 2 whose LUT type the load refuses
// (its LUT file is gone, or its type is no type): the type keeps processing, the gain reads
// 2, and the table is the gain-2 table, the one setting the type again gives. Where the
// design refuses that table, the load answers the refusal and the gain-1 table stays.
TEST_P(LutState, ALoadLeavesTheTableTheProcessingValuesDescribe) {
    enum class Edit { LutFileGone, TypeNoType };
    struct Case {
        Edit edit;
        bool tableRefused;
    };
    const TempDir dir;
    const std::string lut = dir.file("gain2.lut"), config = dir.file("custom.mcf");
    for (const Case c : {Case{Edit::LutFileGone, false}, Case{Edit::TypeNoType, false}, Case{Edit::LutFileGone, true}}) {
        const Edit edit = c.edit;
        SCOPED_TRACE(::testing::Message() << (edit == Edit::LutFileGone ? "LUT file gone" : "type no type")
                                          << (c.tableRefused ? ", table refused" : ""));
        std::vector<std::vector<std::int32_t>> gain1(2), gain2(2);
        for (int port = 0; port < GetParam()->ports; ++port) {
            ASSERT_EQ(set(kLutType, 3, port), 0);
            ASSERT_EQ(setDouble(kGain, 2.0, port), 0);
            gain2[port] = read(lutIds()[0], port);
            ASSERT_EQ(setText(kLutSaveFile, lut.c_str(), port), 0);
            ASSERT_EQ(set(kLutType, 0, port), 0);
            ASSERT_EQ(setText(kLutCustomFile, lut.c_str(), port), 0);
        }
        ASSERT_EQ(api->Fg_saveConfig(grabber->handle(), config.c_str()), 0);
        for (int port = 0; port < GetParam()->ports; ++port) {
            ASSERT_EQ(set(kLutType, 3, port), 0);
            ASSERT_EQ(setDouble(kGain, 1.0, port), 0);
            gain1[port] = read(lutIds()[0], port);
            ASSERT_NE(gain1[port], gain2[port]);
        }
        if (edit == Edit::LutFileGone) {
            ASSERT_EQ(std::remove(lut.c_str()), 0);
        } else {
            const std::string custom = "\r\nFG_LUT_TYPE=0;", noType = "\r\nFG_LUT_TYPE=9;";
            std::string text = readFile(config);
            for (std::size_t at = 0; (at = text.find(custom, at)) != std::string::npos;) text.replace(at, custom.size(), noType);
            writeFile(config, text);
        }

        for (int port = 0; port < GetParam()->ports; ++port)
            for (std::size_t ch = 0; c.tableRefused && ch < lutIds().size(); ++ch) fail(design(port, ch), kRefused);
        ASSERT_EQ(api->Fg_loadConfig(grabber->handle(), config.c_str()), c.tableRefused ? kRefused : 0);
        for (int port = 0; port < GetParam()->ports; ++port) {
            SCOPED_TRACE(::testing::Message() << "port " << port);
            EXPECT_EQ(get(kLutType, port), 3);
            EXPECT_EQ(getDouble(kGain, port), 2.0);
            expectTables(port, c.tableRefused ? gain1[port] : gain2[port]);
            for (std::size_t ch = 0; c.tableRefused && ch < lutIds().size(); ++ch) fail(design(port, ch), 0);
            ASSERT_EQ(set(kLutType, 3, port), 0);
            expectTables(port, gain2[port]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GrayAndColour, LutState, ::testing::ValuesIn(grayAndColour()), AppletName{});

// A configuration load that ends before any setter ran (port A's section lacks a key the
// store pass reads) changes nothing: after element writes that set every table apart from
// what its processing values give, no table is rebuilt or written, and every table reads as
// before on every port. In applets of every family, of both LUT forms and load orders.
class LutFailedLoad : public LutState {};

TEST_P(LutFailedLoad, ALoadThatFailsRewritesNoTable) {
    const TempDir dir;
    const std::string saved = dir.file("saved.mcf"), partial = dir.file("partial.mcf");
    ASSERT_EQ(api->Fg_saveConfig(grabber->handle(), saved.c_str()), 0);
    const vexa::tables::ConfigKey* stored = nullptr;  // the last key the store pass reads
    for (const auto& key : GetParam()->tables().configKeys)
        if (key.read == vexa::tables::ConfigRead::Applied || key.read == vexa::tables::ConfigRead::Stored) stored = &key;
    ASSERT_NE(stored, nullptr);
    std::string text = readFile(saved);
    const std::size_t line = text.find("\r\n" + std::string(stored->name) + "=", text.find("[Port A]"));
    ASSERT_NE(line, std::string::npos);
    text.erase(line, text.find("\r\n", line + 2) - line);
    writeFile(partial, text);

    std::vector<std::vector<std::vector<std::int32_t>>> before(GetParam()->ports);
    for (int port = 0; port < GetParam()->ports; ++port) {
        for (const int id : lutIds()) {
            IndexedValue entry{100, 5};
            ASSERT_EQ(api->Fg_setParameterWithType(grabber->handle(), id, &entry, port, 4098), 0);
            before[port].push_back(read(id, port));
            ASSERT_EQ(before[port].back()[5], 100);
        }
    }
    clearJournal();
    EXPECT_EQ(api->Fg_loadConfig(grabber->handle(), partial.c_str()), -5000);
    EXPECT_TRUE(journal().empty());
    for (int port = 0; port < GetParam()->ports; ++port)
        for (std::size_t c = 0; c < lutIds().size(); ++c)
            EXPECT_EQ(read(lutIds()[c], port), before[port][c]) << design(port, c);
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, LutFailedLoad, ::testing::ValuesIn([] {
                             std::vector<const AppletFacts*> out = {
                                 &appletOfColour("dual_line", "gray"), &appletOfColour("dual_line", "rgb"),
                                 &appletOfColour("dual_area", "gray"), &appletOfColour("dual_area", "rgb")};
                             for (const char* name : {"grab_single_base_line_gray", "grab_single_base_area_rgb"})
                                 for (const AppletFacts& a : vexa::facts::applets())
                                     if (a.name == std::string(name)) out.push_back(&a);
                             return out;
                         }()),
                         AppletName{});

}  // namespace
