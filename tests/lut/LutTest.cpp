// Processing LUT, LUT values in element and block form, and LUT files, through the exports
// of the gray applets.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "LutFile.h"
#include "OpenedApplet.h"
#include "ParameterValues.h"
#include "TestFiles.h"

using namespace coretest;

namespace {
constexpr int kLutType = 110017, kLutSaveFile = 110021, kLutCustomFile = 300000;
constexpr int kLutValue = 300001, kGain = 300002, kGamma = 300003, kOffset = 300004;
constexpr int kInvert = 300005;

class Lut : public OpenedApplet {
protected:
    explicit Lut(std::string applet = grayApplet().name) : OpenedApplet(std::move(applet)) {}
    std::int32_t entry(std::uint32_t index, int port) {
        IndexedValue v{-1, index};
        EXPECT_EQ(api->Fg_getParameterWithType(grabber->handle(), kLutValue, &v, port, 4098), 0);
        return v.value;
    }
    std::vector<std::int32_t> range(std::uint32_t first, std::uint32_t count, int port) {
        std::vector<std::int32_t> values(count, -1);
        FieldValueBlock b{2, first, count, values.data()};
        EXPECT_EQ(api->Fg_getParameterWithType(grabber->handle(), kLutValue, &b, port, 4096), 0);
        return values;
    }
    int setBlock(FieldValueBlock block, int port) {
        return api->Fg_setParameterWithType(grabber->handle(), kLutValue, &block, port, 4096);
    }
    int setElement(std::int32_t value, std::uint32_t index, int port) {
        IndexedValue v{value, index};
        return api->Fg_setParameterWithType(grabber->handle(), kLutValue, &v, port, 4098);
    }
    std::string lutContent(int port) { return kP[port] + "LookupTable_LookupTable_LUTcontent"; }
};
}  // namespace

TEST_F(Lut, ProcessingParametersRebuildTheTable) {
    struct Case {
        int id;
        double value;
        int result;
        std::uint32_t index;
        std::int32_t expected;
    };
    const Case cases[] = {
        {kGamma, 2.0, 0, 1, 64},       {kGamma, 2.0, 0, 4095, 4095}, {kGamma, 1.0, 0, 7, 7},
        {kGain, 4096.0, 0, 1, 4095},   {kGain, 4096.5, -6000, 1, 4095}, {kGain, 0.0, 0, 4095, 0},
        {kOffset, -1.0, 0, 4095, 0},   {kOffset, -1.01, -6000, 4095, 0},
        {kGamma, -1000.5, -6000, 4095, 0},
    };
    for (int port : {0, 1}) {
        for (const Case& c : cases) {
            ASSERT_EQ(setDouble(c.id, c.value, port), c.result) << c.id << "=" << c.value;
            EXPECT_EQ(entry(c.index, port), c.expected) << c.id << "=" << c.value;
        }
        EXPECT_EQ(set(kInvert, 1, port), 0);
        EXPECT_EQ(entry(0, port), 4095);
        EXPECT_EQ(set(kInvert, 2, port), -6000);
    }
}

TEST_F(Lut, ProcessingWritesNothingUnderCustomType) {
    ASSERT_EQ(set(kLutType, 0, 0), 0);  // empty custom file: nothing loaded
    clearJournal();
    EXPECT_EQ(setDouble(kGamma, 2.0, 0), 0);
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(getDouble(kGamma, 0), 2.0);
    EXPECT_EQ(set(kLutType, 3, 0), 0);
    EXPECT_EQ(entry(1, 0), 64);
}

// A rebuild or a LUT file whose design write is refused leaves the table in effect in the
// copy (the setter's value goes back too), as a refused element or block write does (below).
TEST_F(Lut, ARefusedTableWriteLeavesTheTableInEffectInTheCopy) {
    const std::string file = ::testing::TempDir() + "lut_refused.lut";
    ASSERT_EQ(setDouble(kGamma, 2.0, 0), 0);
    ASSERT_EQ(setText(kLutSaveFile, file.c_str(), 0), 0);
    ASSERT_EQ(setDouble(kGamma, 1.0, 0), 0);
    ASSERT_EQ(entry(1, 0), 1);
    fail(lutContent(0), -43);
    EXPECT_EQ(setDouble(kGamma, 2.0, 0), -43);
    EXPECT_EQ(getDouble(kGamma, 0), 1.0);
    EXPECT_EQ(entry(1, 0), 1);

    fail(lutContent(0), 0);
    ASSERT_EQ(setDouble(kGamma, 1.0, 0), 0);
    ASSERT_EQ(set(kLutType, 0, 0), 0);
    fail(lutContent(0), -43);
    EXPECT_EQ(setText(kLutCustomFile, file.c_str(), 0), -43);
    EXPECT_EQ(getText(kLutCustomFile, 0), "");
    EXPECT_EQ(entry(1, 0), 1);
    std::remove(file.c_str());
}

TEST_F(Lut, ElementWritesAndUndo) {
    struct Case {
        std::int32_t value;
        std::uint32_t index;
        int result;
    };
    const Case cases[] = {{4095, 4095, 0}, {4096, 0, -6000}, {0, 4096, -6000}, {-1, 3, -6000}, {12, 3, 0}};
    for (const Case& c : cases) EXPECT_EQ(setElement(c.value, c.index, 1), c.result) << c.value << "@" << c.index;
    EXPECT_EQ(entry(4095, 1), 4095);
    EXPECT_EQ(entry(3, 1), 12);
    EXPECT_EQ(api->Fg_setParameterWithType(grabber->handle(), kLutValue, nullptr, 1, 4098), -2070);

    fail(lutContent(1), -41);
    EXPECT_EQ(setElement(99, 3, 1), -41);
    EXPECT_EQ(entry(3, 1), 12);
    IndexedValue outside{0, 4096};
    EXPECT_EQ(api->Fg_getParameterWithType(grabber->handle(), kLutValue, &outside, 1, 4098), -2070);
}

TEST_F(Lut, BlockWritesCheckTheRangeAndUndo) {
    std::vector<std::int32_t> values(97, 5);
    struct Case {
        std::int32_t type;
        std::uint32_t first, count;
        void* data;
        int result;
    };
    const Case cases[] = {
        {2, 4000, 96, values.data(), 0},      {2, 4000, 97, values.data(), -6000},
        {2, 4096, 0, values.data(), -6000},   {2, 0xFFFFFFF0u, 32, values.data(), -6000},
        {3, 0, 4, values.data(), -2070},      {1, 0, 4, nullptr, -2070},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setBlock({c.type, c.first, c.count, c.data}, 0), c.result) << c.first << "+" << c.count;
    EXPECT_EQ(range(4000, 96, 0), std::vector<std::int32_t>(96, 5));

    values[95] = 4096;  // one value too large: nothing changes
    clearJournal();
    EXPECT_EQ(setBlock({2, 4000, 96, values.data()}, 0), -6000);
    EXPECT_TRUE(journal().empty());

    values[95] = 7;
    fail(lutContent(0), -42);
    EXPECT_EQ(setBlock({1, 4000, 96, values.data()}, 0), -42);
    EXPECT_EQ(range(4000, 96, 0), std::vector<std::int32_t>(96, 5));
}

TEST_F(Lut, SaveFileThenCustomFileRoundTripsTheTable) {
    const std::string file = ::testing::TempDir() + "lut_roundtrip.lut";
    std::remove(file.c_str());
    ASSERT_EQ(setDouble(kGamma, 2.0, 0), 0);
    EXPECT_EQ(setText(kLutSaveFile, "", 0), 0);  // empty: nothing written
    EXPECT_EQ(setText(kLutSaveFile, file.c_str(), 0), 0);
    EXPECT_EQ(getText(kLutSaveFile, 0), file);
    EXPECT_EQ(setText(kLutSaveFile, "/nonexistent/dir/x.lut", 0), -5001);
    EXPECT_EQ(getText(kLutSaveFile, 0), file);

    // Port 1 starts from another table and loads port 0's file.
    ASSERT_EQ(entry(1, 1), 0);
    ASSERT_EQ(set(kLutType, 0, 1), 0);
    clearJournal();
    ASSERT_EQ(setText(kLutCustomFile, file.c_str(), 1), 0);
    EXPECT_EQ(range(0, 4096, 1), range(0, 4096, 0));
    EXPECT_EQ(entry(1, 1), 64);
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0].name, lutContent(1));
    EXPECT_EQ(journal()[0].dma, 1u);
    std::remove(file.c_str());
}

// A custom file that a save in place holds locked longer than the load waits for it is
// one the loader cannot read: -2076, no design write, and the table and the file name stay.
TEST_F(Lut, AFileLockedBeyondTheWaitIsRefusedAndChangesNothing) {
    const TempDir dir;
    const std::string file = dir.file("locked.lut");
    ASSERT_EQ(setDouble(kGamma, 2.0, 0), 0);
    ASSERT_EQ(setText(kLutSaveFile, file.c_str(), 0), 0);
    ASSERT_EQ(setDouble(kGamma, 1.0, 0), 0);
    ASSERT_EQ(set(kLutType, 0, 0), 0);
    const std::vector<std::int32_t> before = range(0, 4096, 0);
    clearJournal();
    EXPECT_EQ(loadWhileLocked(file, [&] { return setText(kLutCustomFile, file.c_str(), 0); }).first, -2076);
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(range(0, 4096, 0), before);
    EXPECT_EQ(getText(kLutCustomFile, 0), "");
    EXPECT_EQ(setText(kLutCustomFile, file.c_str(), 0), 0);
    EXPECT_EQ(entry(1, 0), 64);  // the gamma-2 table
}

namespace {

// The one table of the gray applets follows the widths the applet publishes
// (FG_LUT_IN_BITS entries of FG_LUT_OUT_BITS each) and its facts state: 12 and 12 bits in
// the dual line-scan applet, 12 in and 16 out in the dual area-scan one, 10 and 10 bits on
// Camera Link Full, the design's table sized alike.
using vexa::facts::AppletFacts;

// Writes a gray LUT file whose section declares and holds `values`.
void writeGrayFile(const std::string& path, const std::vector<std::int32_t>& values) {
    std::string text = "# Lut data file v1.1\n\n[gray]\nid=3;\nnrOfElements=" + std::to_string(values.size()) + ";\n";
    for (std::size_t i = 0; i < values.size(); ++i) text += std::to_string(i) + "," + std::to_string(values[i]) + ";\n";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

struct GrayWidths {
    const AppletFacts* applet;
    int inBits, outBits;
};
void PrintTo(const GrayWidths& w, std::ostream* out) { *out << w.applet->name; }

class GrayLutWidths : public Lut, public ::testing::WithParamInterface<GrayWidths> {
protected:
    GrayLutWidths() : Lut(GetParam().applet->name) {}
};

TEST_P(GrayLutWidths, TheTableFollowsThePublishedWidths) {
    constexpr int kLutInBits = 300007, kLutOutBits = 300008;
    const std::uint32_t entries = 1u << GetParam().inBits;
    const std::int32_t maximum = (1 << GetParam().outBits) - 1;
    for (int port = 0; port < GetParam().applet->ports; ++port) {
        SCOPED_TRACE(port);
        EXPECT_EQ(get(kLutInBits, port), GetParam().inBits);
        EXPECT_EQ(get(kLutOutBits, port), GetParam().outBits);
        // Values up to the output maximum, indexes below the entry count.
        EXPECT_EQ(setElement(maximum, entries - 1, port), 0);
        EXPECT_EQ(entry(entries - 1, port), maximum);
        EXPECT_EQ(setElement(maximum + 1, 0, port), -6000);
        EXPECT_EQ(setElement(0, entries, port), -6000);
        std::vector<std::int32_t> top = {maximum, maximum + 1};
        EXPECT_EQ(setBlock({2, entries - 2, 2, top.data()}, port), -6000);
        // The ramp of gain 1 reaches the output maximum; inverted it starts there. Entry i
        // is the integer part of maximum x i / (entries - 1) + 0.5.
        clearJournal();
        ASSERT_EQ(setDouble(kGain, 1.0, port), 0);
        const double step = static_cast<double>(maximum) / (entries - 1);
        for (std::uint32_t i : {0u, 1u, entries / 2, entries - 1})
            EXPECT_EQ(entry(i, port), static_cast<std::int32_t>(step * i + 0.5)) << i;
        // One write of the whole table, which the design holds as it was sent.
        ASSERT_EQ(journal().size(), 1u);
        const std::string design = peek(lutContent(port));
        EXPECT_EQ(std::count(design.begin(), design.end(), ','), entries - 1);
        EXPECT_EQ(design.substr(design.rfind(',') + 1), std::to_string(maximum));
        ASSERT_EQ(set(kInvert, 1, port), 0);
        EXPECT_EQ(entry(0, port), maximum);
        EXPECT_EQ(entry(entries - 1, port), 0);
    }
}

// A LUT file whose entries the table cannot hold (above the output maximum, or below 0)
// is refused whole: -5001, the table, the design and the file name as they were. A file
// of entries at the maximum loads.
TEST_P(GrayLutWidths, FileEntriesOutsideTheTableAreRefused) {
    const std::uint32_t entries = 1u << GetParam().inBits;
    const std::int32_t maximum = (1 << GetParam().outBits) - 1;
    const std::string file = ::testing::TempDir() + "lut_bounds_" + GetParam().applet->name + ".lut";
    auto lutFile = [&](std::int32_t last) {
        std::vector<std::int32_t> values(entries, maximum);
        values.back() = last;
        writeGrayFile(file, values);
    };
    for (int port = 0; port < GetParam().applet->ports; ++port) {
        SCOPED_TRACE(port);
        ASSERT_EQ(setDouble(kGain, 1.0, port), 0);
        ASSERT_EQ(set(kLutType, 0, port), 0);
        const std::vector<std::int32_t> before = range(0, entries, port);
        const std::string design = peek(lutContent(port));
        for (std::int32_t bad : {maximum + 1, -1}) {
            SCOPED_TRACE(bad);
            lutFile(bad);
            clearJournal();
            EXPECT_EQ(setText(kLutCustomFile, file.c_str(), port), -5001);
            EXPECT_TRUE(journal().empty());
            EXPECT_EQ(range(0, entries, port), before);
            EXPECT_EQ(peek(lutContent(port)), design);
            EXPECT_EQ(getText(kLutCustomFile, port), "");
        }
        lutFile(maximum);
        EXPECT_EQ(setText(kLutCustomFile, file.c_str(), port), 0);
        EXPECT_EQ(range(0, entries, port), std::vector<std::int32_t>(entries, maximum));
    }
    std::remove(file.c_str());
}

// A file longer than the table loads as the colour files do: with N + 1 and 2N entries the
// table holds the file's first N, through FG_LUT_CUSTOM_FILE and through the reader, and
// the file name stays. The file counts down from N - 1, so that it differs from the
// processing ramp before it and from the entries beyond N.
TEST_P(GrayLutWidths, LongerFilesLoadTheirFirstEntries) {
    const std::uint32_t entries = 1u << GetParam().inBits;
    const std::int32_t maximum = (1 << GetParam().outBits) - 1;
    const std::string file = ::testing::TempDir() + "lut_longer_" + GetParam().applet->name + ".lut";
    for (const std::uint32_t length : {entries + 1, 2 * entries}) {
        SCOPED_TRACE(length);
        std::vector<std::int32_t> values(length, maximum);
        for (std::uint32_t i = 0; i < entries; ++i) values[i] = static_cast<std::int32_t>(entries - 1 - i);
        writeGrayFile(file, values);
        const std::vector<std::int32_t> first(values.begin(), values.begin() + entries);
        std::vector<std::int32_t> read(entries, -1);
        EXPECT_EQ(LutFile().applyLutSection(file.c_str(), "[gray]", read, static_cast<std::uint32_t>(maximum)), 0);
        EXPECT_EQ(read, first);
        for (int port = 0; port < GetParam().applet->ports; ++port) {
            SCOPED_TRACE(port);
            ASSERT_EQ(set(kLutType, 3, port), 0);  // the processing ramp
            ASSERT_EQ(setText(kLutCustomFile, "", port), 0);
            ASSERT_EQ(set(kLutType, 0, port), 0);
            ASSERT_NE(range(0, entries, port), first);
            EXPECT_EQ(setText(kLutCustomFile, file.c_str(), port), 0);
            EXPECT_EQ(range(0, entries, port), first);
            EXPECT_EQ(getText(kLutCustomFile, port), file);
        }
    }
    std::remove(file.c_str());
}

// A path that is no regular file is refused as a missing file (-2076), at once and without
// reading without end; so is a file with a line longer than any the applet writes. The
// table, the design and the file name stay; a line of the longest length loads.
TEST_P(GrayLutWidths, FilesTheLoaderCannotReadAreRefusedAndChangeNothing) {
    const std::uint32_t entries = 1u << GetParam().inBits;
    TempDir dir;
    std::vector<std::pair<std::string, int>> cases;
    for (const std::string& path : irregularFiles(dir.path, ".lut")) cases.emplace_back(path, -2076);
    ASSERT_EQ(cases.size(), 4u);
    std::vector<std::int32_t> values(entries);
    for (std::uint32_t i = 0; i < entries; ++i) values[i] = static_cast<std::int32_t>(entries - 1 - i);
    const size_t longest = longestFileLine(GetParam().applet->tables());
    for (const auto& [name, length] : {std::pair{"over.lut", longest + 1}, std::pair{"at.lut", longest}}) {
        writeGrayFile(dir.file(name), values);
        writeFile(dir.file(name), "#" + std::string(length - 1, 'x') + "\n" + readFile(dir.file(name)));
        cases.emplace_back(dir.file(name), length > longest ? -2076 : 0);
    }
    for (int port = 0; port < GetParam().applet->ports; ++port) {
        SCOPED_TRACE(port);
        ASSERT_EQ(set(kLutType, 3, port), 0);
        ASSERT_EQ(setText(kLutCustomFile, "", port), 0);
        ASSERT_EQ(set(kLutType, 0, port), 0);
        const std::vector<std::int32_t> before = range(0, entries, port);
        const std::string design = peek(lutContent(port));
        for (const auto& [path, rc] : cases) {
            SCOPED_TRACE(path);
            clearJournal();
            EXPECT_EQ(setText(kLutCustomFile, path.c_str(), port), rc);
            if (rc != 0) {
                EXPECT_TRUE(journal().empty());
                EXPECT_EQ(range(0, entries, port), before);
                EXPECT_EQ(peek(lutContent(port)), design);
                EXPECT_EQ(getText(kLutCustomFile, port), "");
            } else {
                EXPECT_EQ(range(0, entries, port), values);
                EXPECT_EQ(getText(kLutCustomFile, port), path);
            }
        }
    }
}

// Files written by hand or by other editors load as written: blanks around keys, "=", ","
// and values, a byte order mark, text after the section line, other section lines inside
// the table's, and a long section whose entries beyond the table lie outside its range.
TEST_P(GrayLutWidths, HandWrittenFilesLoadAsWritten) {
    const std::uint32_t entries = 1u << GetParam().inBits;
    const std::int32_t maximum = (1 << GetParam().outBits) - 1;
    std::vector<std::int32_t> values(entries);
    for (std::uint32_t i = 0; i < entries; ++i) values[i] = static_cast<std::int32_t>(entries - 1 - i);
    // The section line, the count line and each entry line i as the case writes them.
    const auto text = [&](const std::string& sectionLine, const std::string& countLine, std::uint32_t count,
                          const std::function<std::string(std::uint32_t)>& line) {
        std::string t = "# Lut data file v1.1\n\n" + sectionLine + "\n" + countLine + "\n";
        for (std::uint32_t i = 0; i < count; ++i) t += line(i) + "\n";
        return t;
    };
    const std::string count = "nrOfElements=" + std::to_string(entries) + ";";
    const auto plain = [&](std::uint32_t i) { return std::to_string(i) + "," + std::to_string(values[i]) + ";"; };
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"blanks around the key and =", text("[gray]", " nrOfElements = " + std::to_string(entries) + " ;", entries, plain)},
        {"blanks around index, comma and value", text("[gray]", count, entries, [&](std::uint32_t i) {
             return (i % 2 ? " " : "\t") + std::to_string(i) + " , " + std::to_string(values[i]) + " ;";
         })},
        {"byte order mark", "\xEF\xBB\xBF" + text("[gray]", count, entries, plain)},
        {"text after the section line", text("  [gray] ; by hand", count, entries, plain)},
        {"other section lines inside", text("[gray]", count, entries, [&](std::uint32_t i) {
             return (i % 100 == 5 ? "[note]\n" : "") + plain(i);
         })},
        {"a long section's unused entries outside the range",
         text("[gray]", "nrOfElements=" + std::to_string(2 * entries) + ";", 2 * entries, [&](std::uint32_t i) {
             return i < entries ? plain(i) : std::to_string(i) + "," + std::to_string(maximum + 1) + ";";
         })},
    };
    TempDir dir;
    const std::string file = dir.file("hand.lut");
    for (int port = 0; port < GetParam().applet->ports; ++port) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " port " + std::to_string(port));
            writeFile(file, c.content);
            ASSERT_EQ(set(kLutType, 3, port), 0);
            ASSERT_EQ(setText(kLutCustomFile, "", port), 0);
            ASSERT_EQ(set(kLutType, 0, port), 0);
            ASSERT_NE(range(0, entries, port), values);
            EXPECT_EQ(setText(kLutCustomFile, file.c_str(), port), 0);
            EXPECT_EQ(range(0, entries, port), values);
        }
    }
}

// A custom LUT file whose name holds a quote, "=" or ";" comes back through a saved
// configuration: its name, and the table it holds under the custom type.
TEST_P(GrayLutWidths, ACustomFileNamedWithQuotesComesBackThroughAConfiguration) {
    const std::uint32_t entries = 1u << GetParam().inBits;
    std::vector<std::int32_t> values(entries);
    for (std::uint32_t i = 0; i < entries; ++i) values[i] = static_cast<std::int32_t>(entries - 1 - i);
    TempDir dir;
    const int port = GetParam().applet->ports - 1;
    for (const char* name : {"Bob's.lut", "a=b;c.lut", "x';.lut"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        writeGrayFile(path, values);
        ASSERT_EQ(set(kLutType, 3, port), 0);
        ASSERT_EQ(setText(kLutCustomFile, path.c_str(), port), 0);
        ASSERT_EQ(set(kLutType, 0, port), 0);
        ASSERT_EQ(range(0, entries, port), values);
        ASSERT_EQ(api->Fg_saveConfig(grabber->handle(), dir.file("c.mcf").c_str()), 0);
        ASSERT_EQ(set(kLutType, 3, port), 0);
        ASSERT_NE(range(0, entries, port), values);
        EXPECT_EQ(api->Fg_loadConfig(grabber->handle(), dir.file("c.mcf").c_str()), 0);
        EXPECT_EQ(getText(kLutCustomFile, port), path);
        EXPECT_EQ(get(kLutType, port), 0);
        EXPECT_EQ(range(0, entries, port), values);
    }
}

// Every gray applet, with the widths its facts state.
std::vector<GrayWidths> grayWidths() {
    std::vector<GrayWidths> widths;
    for (const AppletFacts& a : vexa::facts::applets())
        if (a.is("colour", "gray"))
            widths.push_back({&a, static_cast<int>(a.number("lutInBits")), static_cast<int>(a.number("lutOutBits"))});
    return widths;
}

INSTANTIATE_TEST_SUITE_P(Gray, GrayLutWidths, ::testing::ValuesIn(grayWidths()),
                         [](const auto& info) { return std::string(info.param.applet->name); });

}  // namespace
