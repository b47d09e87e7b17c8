// Colour processing of the RGB and Bayer applets through their exports: the line-scan
// Bayer pattern and, in the line-scan and area-scan colour applets, white balance and the
// per-colour LUT (processing rebuild, values, LUT files); the camera-simulator timing of
// their pixels per clock, and of the gray area-scan applet's.
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "ColourFixture.h"
#include "FileWriter.h"
#include "ParameterValues.h"
#include "TestFiles.h"

using namespace colourtest;

namespace {

const char* const kChannels[] = {"LookupTable_R_LUTcontent", "LookupTable_G_LUTcontent",
                                 "LookupTable_B_LUTcontent"};
const int kChannelIds[] = {id::kLutRed, id::kLutGreen, id::kLutBlue};

// "first,...,last" of an arithmetic run of 256 values.
std::string run(int first, int step) {
    std::string text;
    for (int i = 0; i < 256; ++i) text += (i ? "," : "") + std::to_string(first + step * i);
    return text;
}

// A LUT data file section with `count` entries "i,value;" (value = base + i).
std::string section(const char* title, int count, int base, int declared = -1) {
    std::ostringstream s;
    s << title << "\nid=0;\nnrOfElements=" << (declared < 0 ? count : declared) << ";\nformat=0;\nnumber=0;\n";
    for (int i = 0; i < count; ++i) s << i << "," << (base + i) % 256 << ";\n";
    return s.str();
}

class ColourLut : public ColourEach {
protected:
    void TearDown() override {
        std::remove(path_.c_str());
        ColourEach::TearDown();
    }
    std::vector<std::int32_t> table(int channel, int port) {
        std::vector<std::int32_t> values(256, -1);
        FieldValueBlock b{2, 0, 256, values.data()};
        EXPECT_EQ(api->Fg_getParameterWithType(grabber->handle(), kChannelIds[channel], &b, port, 4096), 0);
        return values;
    }
    int setElement(int channel, std::int32_t value, std::uint32_t index, int port) {
        IndexedValue v{value, index};
        return api->Fg_setParameterWithType(grabber->handle(), kChannelIds[channel], &v, port, 4098);
    }
    const std::string& file(const std::string& text) {
        std::ofstream(path_) << "# Lut data file v1.1\n" << text;
        return path_;
    }
    std::string path_ = ::testing::TempDir() + "colour_lut_" + std::to_string(::getpid()) + ".lut";
};

}  // namespace

TEST_F(ColourBayer, BayerPatternIsWrittenUnchangedToBothRegisters) {
    for (int port : {0, 1}) {
        const auto dma = static_cast<std::uint32_t>(port);
        for (std::int32_t pattern : {1, 3, 0, 2}) {
            clearJournal();
            ASSERT_EQ(set(id::kBayerInit, pattern, port), 0);
            const std::string v = std::to_string(pattern);
            EXPECT_EQ(journal(), (std::vector<Write>{{kP[port] + "DeBayerRAW_Bayer_BayerInit", v, dma},
                                                     {kP[port] + "WhiteBalance_White_BayerInit", v, dma}}));
            EXPECT_EQ(journalTypes(kP[port] + "DeBayerRAW_Bayer_BayerInit"), std::vector<int>{2});
            EXPECT_EQ(get(id::kBayerInit, port), pattern);
        }
        for (std::int32_t refused : {4, -1}) {
            clearJournal();
            EXPECT_EQ(set(id::kBayerInit, refused, port), -6000);
            EXPECT_TRUE(journal().empty());
            EXPECT_EQ(get(id::kBayerInit, port), 2);
        }
    }
}

TEST_P(ColourEach, WhiteBalanceTakesZeroToJustBelowFourAsDoubles) {
    struct Case {
        double value;
        int result;
        const char* written;
    };
    const Case cases[] = {{0.0, 0, "0"},         {3.9990234375, 0, "3.9990234375"}, {4.0, -6000, ""},
                          {-0.001, -6000, ""},   {1.5, 0, "1.5"}};
    const std::pair<int, const char*> colours[] = {{id::kScalingRed, "Red"}, {id::kScalingGreen, "Green"},
                                                   {id::kScalingBlue, "Blue"}};
    // The area-scan Bayer applet balances in its Bayer block.
    const std::string block = isArea() && isBayer() ? "Bayer_White_" : "WhiteBalance_White_";
    for (int port : {0, 1}) {
        for (const auto& [parameter, colour] : colours) {
            const std::string design = kP[port] + block + colour + "Coefficient";
            for (const Case& c : cases) {
                const double before = getDouble(parameter, port);
                clearJournal();
                ASSERT_EQ(setDouble(parameter, c.value, port), c.result) << colour << " " << c.value;
                EXPECT_EQ(getDouble(parameter, port), c.result == 0 ? c.value : before);
                if (c.result != 0) {
                    EXPECT_TRUE(journal().empty());
                    continue;
                }
                EXPECT_EQ(journal(), (std::vector<Write>{{design, c.written, static_cast<std::uint32_t>(port)}}));
                EXPECT_EQ(journalTypes(design), std::vector<int>{5});
            }
        }
    }
}

TEST_P(ColourEach, ProcessingGainStopsAtTheTableSize) {
    for (int port : {0, 1}) {
        EXPECT_EQ(setDouble(id::kGain, 256.0, port), 0);
        EXPECT_EQ(setDouble(id::kGain, 256.5, port), -6000);
        EXPECT_EQ(getDouble(id::kGain, port), 256.0);
    }
}

TEST_P(ColourLut, RampAndInvertedRampReachAllThreeTables) {
    for (int port : {0, 1}) {
        clearJournal();
        ASSERT_EQ(setDouble(id::kGain, 1.0, port), 0);
        std::vector<std::string> written;
        for (const Write& w : journal()) written.push_back(w.name);
        ASSERT_EQ(written, (std::vector<std::string>{kP[port] + kChannels[0], kP[port] + kChannels[1],
                                                     kP[port] + kChannels[2]}));
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(peek(kP[port] + kChannels[c]), run(0, 1)) << c;
            EXPECT_EQ(journalTypes(kP[port] + kChannels[c]), std::vector<int>{4096});
        }
        ASSERT_EQ(set(id::kInvert, 1, port), 0);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(peek(kP[port] + kChannels[c]), run(255, -1)) << c;
            EXPECT_EQ(table(c, port)[0], 255);
        }
        // A negative gamma makes the exponent negative: every entry, the infinite one of
        // entry 0 too, is clamped to the maximum before it is converted.
        ASSERT_EQ(set(id::kInvert, 0, port), 0);
        ASSERT_EQ(setDouble(id::kGamma, -1.0, port), 0);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(peek(kP[port] + kChannels[c]), run(255, 0)) << c;
    }
}

TEST_P(ColourLut, ValuesAreCheckedPerChannelAndKeptInTheCopy) {
    struct Case {
        int channel;
        std::int32_t value;
        std::uint32_t index;
        int result;
    };
    const Case cases[] = {{0, 255, 255, 0}, {1, 7, 3, 0}, {2, 256, 0, -6000}, {2, 1, 256, -6000}, {2, -1, 0, -6000}};
    for (const Case& c : cases) {
        clearJournal();
        EXPECT_EQ(setElement(c.channel, c.value, c.index, 1), c.result) << c.channel << ":" << c.value << "@" << c.index;
        if (c.result == 0) {
            EXPECT_EQ(journal(), (std::vector<Write>{{kP[1] + kChannels[c.channel],
                                                      "[" + std::to_string(c.index) + "]" + std::to_string(c.value), 1}}));
            EXPECT_EQ(table(c.channel, 1)[c.index], c.value);
        } else {
            EXPECT_TRUE(journal().empty());
        }
    }
    EXPECT_EQ(table(0, 0)[255], 0);  // port 0 untouched
    std::int32_t values[2] = {9, 8};
    FieldValueBlock tooFar{2, 255, 2, values};
    EXPECT_EQ(api->Fg_setParameterWithType(grabber->handle(), id::kLutBlue, &tooFar, 1, 4096), -6000);
    FieldValueBlock last{2, 254, 2, values};
    EXPECT_EQ(api->Fg_setParameterWithType(grabber->handle(), id::kLutBlue, &last, 1, 4096), 0);
    EXPECT_EQ(table(2, 1)[255], 8);
}

TEST_P(ColourLut, TablesNeverFilledAreSavedAsThreeSectionsOfZeros) {
    ASSERT_EQ(setText(id::kLutSaveFile, path_.c_str(), 1), 0);
    std::ifstream in(path_);
    std::string line, sections;
    int elementsDeclared = 0, zeros = 0, others = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.front() == '[') sections += line;
        else if (line == "nrOfElements=256;") ++elementsDeclared;
        else if (line.find(',') != std::string::npos) (line.substr(line.find(',')) == ",0;" ? zeros : others)++;
    }
    EXPECT_EQ(sections, "[red][green][blue]");
    EXPECT_EQ(elementsDeclared, 3);
    EXPECT_EQ(zeros, 3 * 256);
    EXPECT_EQ(others, 0);
}

TEST_P(ColourLut, SavedFileLoadsBackIntoEachChannel) {
    // Three different tables (zeros but entry 5), saved, overwritten by the ramp and loaded
    // back.
    for (int c = 0; c < 3; ++c) ASSERT_EQ(setElement(c, 10 + c, 5, 0), 0);
    ASSERT_EQ(setText(id::kLutSaveFile, path_.c_str(), 0), 0);
    std::ifstream in(path_);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("# Lut data file v1.1", 0), 0u);
    const auto red = text.find("[red]"), green = text.find("[green]"), blue = text.find("[blue]");
    ASSERT_NE(blue, std::string::npos);
    EXPECT_LT(red, green);
    EXPECT_LT(green, blue);

    ASSERT_EQ(setDouble(id::kGain, 1.0, 0), 0);  // ramp: entry 5 is 5 again
    ASSERT_EQ(setText(id::kLutCustomFile, path_.c_str(), 0), 0);
    ASSERT_EQ(set(id::kLutType, 0, 0), 0);
    for (int c = 0; c < 3; ++c) {
        const auto t = table(c, 0);
        EXPECT_EQ(t[5], 10 + c);
        EXPECT_EQ(t[6], 0);
        EXPECT_EQ(peek(kP[0] + kChannels[c]).substr(0, 14), "0,0,0,0,0," + std::to_string(10 + c) + ",0");
    }
}

TEST_P(ColourLut, ShortSectionReplacesOnlyItsEntriesAndALongOneGivesItsFirstEntries) {
    const int port = 1;
    ASSERT_EQ(set(id::kLutType, 0, port), 0);
    clearJournal();
    const std::string& shortFile =
        file(section("[red]", 100, 200) + section("[green]", 256, 1) + section("[blue]", 3, 50));
    ASSERT_EQ(setText(id::kLutCustomFile, shortFile.c_str(), port), 0);
    EXPECT_EQ(journal().size(), 3u);
    const auto red = table(0, port), green = table(1, port), blue = table(2, port);
    EXPECT_EQ(red[99], (200 + 99) % 256);
    EXPECT_EQ(red[100], 0);  // never written: the start value
    EXPECT_EQ(green[255], 0);  // (1 + 255) % 256
    EXPECT_EQ(blue[2], 52);
    EXPECT_EQ(blue[3], 0);

    // A section with more values than the table holds gives its first 256; one that declares
    // more than it lists reads the missing ones as 0.
    clearJournal();
    const std::string& longFile =
        file(section("[red]", 300, 7) + section("[green]", 3, 9, 257) + section("[blue]", 3, 50));
    ASSERT_EQ(setText(id::kLutCustomFile, longFile.c_str(), port), 0);
    EXPECT_EQ(journal().size(), 3u);
    const auto longRed = table(0, port), longGreen = table(1, port);
    EXPECT_EQ(longRed[0], 7);
    EXPECT_EQ(longRed[255], (7 + 255) % 256);
    EXPECT_EQ(longGreen[2], 11);
    EXPECT_EQ(longGreen[3], 0);
    EXPECT_EQ(longGreen[255], 0);

    // An absurd declared count and a missing file change nothing and keep the path.
    clearJournal();
    const std::string kept = getText(id::kLutCustomFile, port);
    const std::string& absurdFile =
        file(section("[red]", 3, 1) + section("[green]", 3, 1) + section("[blue]", 3, 1, 2000000000));
    EXPECT_EQ(setText(id::kLutCustomFile, absurdFile.c_str(), port), -5001);
    EXPECT_EQ(setText(id::kLutCustomFile, (path_ + ".missing").c_str(), port), -2076);
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(table(0, port), longRed);
    EXPECT_EQ(getText(id::kLutCustomFile, port), kept);
    // Under the processing type the path is taken and nothing is read.
    ASSERT_EQ(set(id::kLutType, 3, port), 0);
    EXPECT_EQ(setText(id::kLutCustomFile, (path_ + ".missing").c_str(), port), 0);
}

// A path that is no regular file is refused as a missing file (-2076), at once and without
// reading without end; so is a file with a line longer than any the applet writes. No
// table, design write or file name changes; a line of the longest length loads.
TEST_P(ColourLut, FilesTheLoaderCannotReadAreRefusedAndChangeNothing) {
    const int port = GetParam()->ports - 1;
    ASSERT_EQ(set(id::kLutType, 0, port), 0);
    TempDir dir;
    std::vector<std::pair<std::string, int>> cases;
    for (const std::string& path : irregularFiles(dir.path, ".lut")) cases.emplace_back(path, -2076);
    ASSERT_EQ(cases.size(), 4u);
    const std::string tables = section("[red]", 256, 1) + section("[green]", 256, 2) + section("[blue]", 256, 3);
    const size_t longest = longestFileLine(GetParam()->tables());
    for (const auto& [name, length] : {std::pair{"over.lut", longest + 1}, std::pair{"at.lut", longest}}) {
        writeFile(dir.file(name), "#" + std::string(length - 1, 'x') + "\n" + tables);
        cases.emplace_back(dir.file(name), length > longest ? -2076 : 0);
    }
    std::vector<std::vector<std::int32_t>> before;
    for (int c = 0; c < 3; ++c) before.push_back(table(c, port));
    for (const auto& [path, rc] : cases) {
        SCOPED_TRACE(path);
        clearJournal();
        EXPECT_EQ(setText(id::kLutCustomFile, path.c_str(), port), rc);
        EXPECT_EQ(journal().size(), rc == 0 ? 3u : 0u);
        EXPECT_EQ(getText(id::kLutCustomFile, port), rc == 0 ? path : "");
        for (int c = 0; c < 3; ++c) {
            if (rc != 0) EXPECT_EQ(table(c, port), before[c]) << c;
            else EXPECT_EQ(table(c, port)[255], (c + 1 + 255) % 256) << c;
        }
    }
}

// Files written by hand or by other editors load as written: blanks around keys, "=", ","
// and values, a byte order mark, text after a section line, other section lines inside a
// channel's, and a long section whose entries beyond the table lie outside its range.
TEST_P(ColourLut, HandWrittenFilesLoadAsWritten) {
    constexpr int kLutOutBits = 300008;
    const int port = 0;
    const std::int32_t maximum = (1 << get(kLutOutBits, port)) - 1;
    // A section of 256 entries (base + i) % 256 whose lines `edit` rewrites.
    const auto edited = [](const char* title, int base, const std::function<std::string(std::string)>& edit) {
        std::string out;
        std::istringstream in(section(title, 256, base));
        for (std::string line; std::getline(in, line);) out += edit(line) + "\n";
        return out;
    };
    const auto all = [&](const std::function<std::string(std::string)>& edit) {
        return edited("[red]", 1, edit) + edited("[green]", 2, edit) + edited("[blue]", 3, edit);
    };
    const auto blanks = [](std::string line) {
        for (const char mark : {'=', ','})
            if (const size_t at = line.find(mark); at != std::string::npos) line.replace(at, 1, std::string(" ") + mark + "\t");
        return " " + line;
    };
    std::string longBlue = section("[blue]", 256, 3, 512);
    for (int i = 256; i < 512; ++i) longBlue += std::to_string(i) + "," + std::to_string(maximum + 1) + ";\n";
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"blanks around keys, =, indexes, commas and values", all(blanks)},
        {"byte order mark", "\xEF\xBB\xBF" + all([](std::string l) { return l; })},
        {"text after section lines", all([](std::string l) { return l.starts_with("[") ? " " + l + " ; by hand" : l; })},
        {"other section lines inside", all([](std::string l) { return l.starts_with("7,") ? "[note]\n" + l : l; })},
        {"a long section's unused entries outside the range", section("[red]", 256, 1) + section("[green]", 256, 2) + longBlue},
    };
    TempDir dir;
    const std::string path = dir.file("hand.lut");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.content);
        ASSERT_EQ(set(id::kLutType, 3, port), 0);
        ASSERT_EQ(setText(id::kLutCustomFile, "", port), 0);
        ASSERT_EQ(set(id::kLutType, 0, port), 0);
        EXPECT_EQ(setText(id::kLutCustomFile, path.c_str(), port), 0);
        for (int c = 0; c < 3; ++c) {
            const auto t = table(c, port);
            for (int i : {0, 7, 8, 255}) EXPECT_EQ(t[i], (c + 1 + i) % 256) << "channel " << c << " entry " << i;
        }
    }
}

// A load takes every channel whole from one version of the file, also while another
// process saves the file over and over, two versions whose channels differ taking turns:
// by rename (a new file put in its place), or in place (the file has a second name, so the
// platform's file writer writes it there; each save starts with a load).
TEST_P(ColourLut, ALoadTakesEveryChannelFromOneVersionOfTheFile) {
    const int port = 0;
    ASSERT_EQ(set(id::kLutType, 0, port), 0);
    const auto version = [](int base) {
        return "# Lut data file v1.1\n" + section("[red]", 256, base) + section("[green]", 256, base) +
               section("[blue]", 256, base);
    };
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "saved in place" : "replaced by rename");
        TempDir dir;
        const std::string path = dir.file("turns.lut");
        writeFile(path, version(10));
        if (inPlace) ASSERT_EQ(::link(path.c_str(), dir.file("second.lut").c_str()), 0);
        std::atomic<bool> done{false};
        std::atomic<int> loads{0};
        std::thread writer([&] {
            for (int n = 0; !done; ++n) {
                if (!inPlace) {
                    const std::string next = dir.file("next.lut");
                    writeFile(next, version(n % 2 ? 20 : 10));
                    std::rename(next.c_str(), path.c_str());
                    continue;
                }
                const int before = loads;
                vexa::templates::platform::FileWriter::writeWhole(path.c_str(), version(n % 2 ? 20 : 10));
                while (!done && loads == before) std::this_thread::yield();
            }
        });
        int mixed = 0;
        for (; loads < 300; ++loads) {
            EXPECT_EQ(setText(id::kLutCustomFile, path.c_str(), port), 0);
            const std::int32_t base = table(0, port)[0];
            for (int c = 0; c < 3; ++c) {
                const auto t = table(c, port);
                for (int i = 0; i < 256; ++i) mixed += t[i] != (base + i) % 256;
            }
        }
        done = true;
        writer.join();
        EXPECT_EQ(mixed, 0);
    }
}

// A section holding an entry the tables cannot hold (above the output maximum, or below 0)
// refuses the whole file: -5001, no table, design write or file name changes, although
// the sections before it are good.
class ColourLutFile : public ColourLut {};

TEST_P(ColourLutFile, EntryOutsideTheTablesRefusesTheFile) {
    constexpr int kLutOutBits = 300008;
    const int port = 0;
    const std::int32_t maximum = (1 << get(kLutOutBits, port)) - 1;
    ASSERT_EQ(set(id::kLutType, 0, port), 0);
    ASSERT_EQ(setElement(2, 9, 1, port), 0);
    const std::string good = section("[red]", 3, 1) + section("[green]", 3, 1);
    for (std::int32_t bad : {maximum + 1, -1}) {
        SCOPED_TRACE(bad);
        const std::vector<std::int32_t> red = table(0, port), blue = table(2, port);
        const std::string design = peek(kP[port] + kChannels[2]);
        clearJournal();
        const std::string& badFile =
            file(good + "[blue]\nnrOfElements=3;\n0,1;\n1," + std::to_string(bad) + ";\n2,3;\n");
        EXPECT_EQ(setText(id::kLutCustomFile, badFile.c_str(), port), -5001);
        EXPECT_TRUE(journal().empty());
        EXPECT_EQ(table(0, port), red);
        EXPECT_EQ(table(2, port), blue);
        EXPECT_EQ(peek(kP[port] + kChannels[2]), design);
        EXPECT_EQ(getText(id::kLutCustomFile, port), "");
    }
    const std::string& atMaximum =
        file(good + "[blue]\nnrOfElements=2;\n0,1;\n1," + std::to_string(maximum) + ";\n");
    ASSERT_EQ(setText(id::kLutCustomFile, atMaximum.c_str(), port), 0);
    EXPECT_EQ(table(2, port)[1], maximum);
}

// The applets with 4 pixels per clock (1 in the RGB ones): all but the dual line-scan gray
// one, whose 3 its image access tests show.
class SimulatorTiming : public ColourEach {};

TEST_P(SimulatorTiming, FollowsThePixelsPerClock) {
    const bool rgb = isRgb();
    const double k = rgb ? 1.0 : 4.0;
    const double fixed = rgb ? 124.99999999999999 : 499.99999999999994;
    for (int port : {0, 1}) {
        for (std::int32_t mode : {1, 2}) {
            ASSERT_EQ(set(id::kSimSelectMode, mode, port), 0) << mode;
            EXPECT_EQ(getDouble(id::kSimPixelFrequency, port), fixed) << mode;
        }
        EXPECT_DOUBLE_EQ(getDouble(id::kSimLineRate, port), k / (1024 * 8e-9));
        ASSERT_EQ(set(id::kSimSelectMode, 0, port), 0);
        preset(kP[port] + "CameraSimulator_PixelFrequency_ActivePixel_Number", "1000");
        EXPECT_DOUBLE_EQ(getDouble(id::kSimPixelFrequency, port), 62.5 * k);
        EXPECT_DOUBLE_EQ(getDouble(id::kSimLineRate, port), 62.5 * k * 1e6 / 1024);
    }
}

INSTANTIATE_TEST_SUITE_P(Colour, ColourEach, ::testing::ValuesIn(colourLutApplets()), vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(Colour, ColourLut, ::testing::ValuesIn(colourLutApplets()), vexa::facts::AppletName());
// The file check of the colour applets, a single area-scan one among them (8-bit tables).
INSTANTIATE_TEST_SUITE_P(Colour, ColourLutFile, ::testing::ValuesIn([] {
                             auto applets = colourLutApplets();
                             for (const AppletFacts* a : vexa::facts::appletsOf("single_area", [](const AppletFacts& a) {
                                      return a.is("colour", "rgb") && a.is("interface", "cl-base");
                                  }))
                                 applets.push_back(a);
                             return applets;
                         }()),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(Colour, SimulatorTiming, ::testing::ValuesIn([] {
                             auto applets = colourLutApplets();
                             applets.push_back(&vexa::facts::appletOfColour("dual_area", "gray"));
                             return applets;
                         }()),
                         vexa::facts::AppletName());
