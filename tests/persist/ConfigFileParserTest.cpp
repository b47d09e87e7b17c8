#include "Fg_ConfigFileParser.h"
#include "FileLock.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <tuple>

namespace {

TEST(PersistConfigFile, SaveWritesWindowsLinesAndCommits) {
    TempDir dir;
    const std::string path = dir.file("cam.mcf");
    Fg_ConfigFileParser p(nullptr, nullptr, 0);
    ASSERT_TRUE(p.setSaveFile(path.c_str()));
    p.writeConfigFileHeader();
    EXPECT_EQ(p.writeConfigFile("Hersteller", "Korvanne"), 0);
    EXPECT_EQ(p.writeConfigFile("Typ", "test_applet"), 0);
    EXPECT_EQ(p.writeConfigFileIntKey("AktivePort", 0), 0);
    EXPECT_EQ(p.writePortSection(0), 0);
    EXPECT_EQ(p.writeConfigFileIntKey("FG_WIDTH", -1024), 0);
    EXPECT_EQ(p.writeConfigFileUInt64Key("FG_U64", std::numeric_limits<uint64_t>::max()), 0);
    EXPECT_EQ(p.writeConfigFileUInt64Key("FG_I64", std::numeric_limits<int64_t>::min()), 0);
    EXPECT_EQ(p.wrtiteConfigFileDoubleKey("FG_D", 34359738.3612345), 0);
    EXPECT_EQ(p.writePortSection(1), 0);
    EXPECT_EQ(p.wrtiteConfigFileDoubleKey("FG_D", 1.5e-20), 0);
    EXPECT_FALSE(std::filesystem::exists(path)); // nothing reaches the target before the commit
    ASSERT_EQ(p.commitSaveFile(), 0);
    EXPECT_EQ(readFile(path),
              "[Kamerasektion]\r\n\r\nConfigFileVersion=2.0;\r\n"
              "Hersteller='Korvanne';\r\nTyp='test_applet';\r\nAktivePort=0;\r\n"
              "\r\n[Port A]\r\nFG_WIDTH=-1024;\r\nFG_U64=18446744073709551615;\r\n"
              "FG_I64=-9223372036854775808;\r\nFG_D=34359738.3612;\r\n"
              "\r\n[Port B]\r\nFG_D=1.5e-20;\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);

    Fg_ConfigFileParser r(nullptr, path.c_str(), 1);
    int32_t i = 0;
    uint64_t u = 0;
    int64_t s = 0;
    double d = 0;
    EXPECT_EQ(r.parsePortIntKey(0, "FG_WIDTH", &i), 0);
    EXPECT_EQ(i, -1024);
    EXPECT_EQ(r.parsePortIntKey(0, "FG_U64", &u), 0);
    EXPECT_EQ(u, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(r.parsePortIntKey(0, "FG_I64", &s), 0);
    EXPECT_EQ(s, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(r.parsePortDoubleKey(0, "FG_D", &d), 0);
    EXPECT_EQ(d, 34359738.3612);
    EXPECT_EQ(r.parsePortDoubleKey(1, "FG_D", &d), 0);
    EXPECT_EQ(d, 1.5e-20);
    EXPECT_EQ(r.parseIntKeyFromHeader("AktivePort", &i), 0);
    EXPECT_EQ(i, 0);
}

// One file, many lookups. The same content is tried with LF and with CR LF line ends.
TEST(PersistConfigFile, LookupCases) {
    const std::string longValue(300, 'v');
    const std::string lines[] = {
        "[Kamerasektion]",
        "",
        "ConfigFileVersion=2.0;",
        "Hersteller='Typ and Co';",
        "Typ='test_applet';",
        "AktivePort=abc;",
        "",
        "[Port A]",
        "FG_WIDTH=1024;",
        "FG_WIDTHMAX=2048;",
        " FG_BLANK=1;",
        "FG_SPACE =1;",
        "FG_EMPTY=;",
        "FG_TEXT='*.lut';",
        "FG_QUOTE='ab'cd';",
        "FG_EQ='ab=cd';",
        "FG_SEMI='a;b';",
        "FG_QSEMI='x';';",
        "FG_QUOTES=''';",
        "FG_OPEN='ab'cd",
        "FG_SPACED='ab'cd' ;",
        "FG_TRAIL='a;b.txt';  ",
        "FG_TRAILTAB='x';\t \t",
        "FG_NOSEMI=77",
        "FG_BOTH=1;",
        "FG_WORD=abc;",
        "FG_ERR=Errors;",
        "FG_EXP2=1.5e+20;",
        "FG_EXP3=1.5e+020;",
        "FG_EXPNEG=2.5E-005;",
        "FG_LONG='" + longValue + "';",
        "fg_width=5;",
        "",
        "[Port B]",
        "FG_BOTH=2;",
        "FG_ONLY_B=3;",
    };
    struct Case {
        int port;
        const char* key;
        int rc;
        std::string text;
    };
    const Case cases[] = {
        {0, "FG_WIDTH", 0, "1024"},
        {0, "FG_WIDTHMAX", 0, "2048"},
        {0, "FG_BLANK", -8000, "Error"},
        {0, "FG_SPACE", -8000, "Error"},
        {0, "FG_EMPTY", 0, ""},
        {0, "FG_TEXT", 0, "*.lut"},
        // A text value runs from its opening quote to the quote before the line's final ";".
        {0, "FG_QUOTE", 0, "ab'cd"},
        {0, "FG_EQ", 0, "ab=cd"},
        {0, "FG_SEMI", 0, "a;b"},
        {0, "FG_QSEMI", 0, "x';"},
        {0, "FG_QUOTES", 0, "'"},
        // Blanks after the final ";", which editors leave, end no text early.
        {0, "FG_TRAIL", 0, "a;b.txt"},
        {0, "FG_TRAILTAB", 0, "x"},
        // Lines of another form read as before: cut at the first quote, "=" or ";".
        {0, "FG_OPEN", 0, "ab"},
        {0, "FG_SPACED", 0, "ab"},
        {0, "FG_NOSEMI", 0, "77"},
        {0, "FG_BOTH", 0, "1"},
        {1, "FG_BOTH", 0, "2"},
        {0, "FG_ONLY_B", -8000, "Error"}, // never taken from another port's section
        {1, "FG_WIDTH", -8000, "Error"},
        {0, "fg_width", 0, "5"},
        {0, "FG_width", -8000, "Error"},
        {2, "FG_WIDTH", -8000, "Error"},   // no such section
        {0, "FG_LONG", 0, longValue},      // lines of any length
    };
    for (const char* eol : {"\n", "\r\n"}) {
        TempDir dir;
        std::string content;
        for (const std::string& l : lines) content += l + eol;
        const std::string path = dir.file("c.mcf");
        writeFile(path, content);
        Fg_ConfigFileParser p(nullptr, path.c_str(), 1);
        ASSERT_TRUE(p.hasFile());
        for (const Case& c : cases) {
            char out[512];
            std::memset(out, 'x', sizeof out);
            EXPECT_EQ(p.parsePortKey(c.port, c.key, out, sizeof out), c.rc) << c.key << eol;
            EXPECT_EQ(std::string(out), c.text) << c.key;
        }
        int32_t i = -1;
        double d = -1;
        EXPECT_EQ(p.parsePortIntKey(0, "FG_EMPTY", &i), 0);
        EXPECT_EQ(i, 0);
        EXPECT_EQ(p.parsePortDoubleKey(0, "FG_EMPTY", &d), 0);
        EXPECT_EQ(d, 0.0);
        i = -1;
        EXPECT_EQ(p.parsePortIntKey(0, "FG_WORD", &i), 0);
        EXPECT_EQ(i, 0);
        EXPECT_EQ(p.parsePortIntKey(0, "FG_NOSEMI", &i), 0);
        EXPECT_EQ(i, 77);
        // A number's text holding "Error" reads as missing; as text it is a value.
        EXPECT_EQ(p.parsePortIntKey(0, "FG_ERR", &i), -1);
        EXPECT_EQ(i, 77);
        EXPECT_EQ(p.parsePortDoubleKey(0, "FG_ERR", &d), -1);
        EXPECT_EQ(d, 0.0);
        char errText[16];
        EXPECT_EQ(p.parsePortKey(0, "FG_ERR", errText, sizeof errText), 0);
        EXPECT_STREQ(errText, "Errors");
        i = 42;
        EXPECT_EQ(p.parsePortIntKey(0, "FG_ONLY_B", &i), -1);
        EXPECT_EQ(i, 42);
        EXPECT_EQ(p.parsePortIntKey(0, nullptr, &i), -1);
        char buf[8];
        EXPECT_EQ(p.parsePortKey(0, nullptr, buf), -1);
        for (const char* key : {"FG_EXP2", "FG_EXP3"}) {
            EXPECT_EQ(p.parsePortDoubleKey(0, key, &d), 0);
            EXPECT_EQ(d, 1.5e20) << key;
        }
        EXPECT_EQ(p.parsePortDoubleKey(0, "FG_EXPNEG", &d), 0);
        EXPECT_EQ(d, 2.5e-5);

        // The header and the identity lookups.
        EXPECT_EQ(p.parseIntKeyFromHeader("AktivePort", &i), 0); // non-numeric passes
        EXPECT_EQ(p.parseIntKeyFromHeader("FG_WIDTH", &i), -1);
        char id[260];
        EXPECT_EQ(p.parseKeyFromLine("Hersteller", id), 0);
        EXPECT_STREQ(id, "Typ and Co");
        EXPECT_EQ(p.parseKeyFromLine("Typ", id), 0); // the first line holding "Typ"
        EXPECT_STREQ(id, "Typ and Co");
        EXPECT_EQ(p.parseKeyFromLine("Nowhere", id), -8000);
        EXPECT_STREQ(id, "Error");

        // Values are copied bounded.
        char small[8];
        EXPECT_EQ(p.parsePortKey(0, "FG_LONG", small, sizeof small), 0);
        EXPECT_STREQ(small, "vvvvvvv");
    }
}

// A section line begins with its name, blanks before it and text after its "]" allowed: a
// line that holds the name after other text (a text value naming a section) starts no
// section. Empty files find nothing.
TEST(PersistConfigFile, SectionLinesBeginWithTheirName) {
    const std::pair<const char*, int> headers[] = {
        {"[Kamerasektion]\r\nAktivePort=3;\r\n", 0},
        {" [Kamerasektion]\t \r\nAktivePort=3;\r\n", 0},
        {"x[Kamerasektion]\r\nAktivePort=3;\r\n", -1},
        {"[Kamerasektion]x\r\nAktivePort=3;\r\n", 0},
        {"[Kamerasektion ]\r\nAktivePort=3;\r\n", -1},
        {"", -1},
        {"AktivePort=3;\r\n", -1},
    };
    for (auto [content, rc] : headers) {
        TempDir dir;
        const std::string path = dir.file("h.mcf");
        writeFile(path, content);
        Fg_ConfigFileParser p(nullptr, path.c_str(), 1);
        int32_t v = -7;
        EXPECT_EQ(p.parseIntKeyFromHeader("AktivePort", &v), rc) << content;
        EXPECT_EQ(v, rc == 0 ? 3 : -7);
    }
    TempDir dir;
    const std::string path = dir.file("p.mcf");
    writeFile(path, "[Kamerasektion]\r\nFG_TEXT='[Port A]';\r\n\r\n"
                    "[Port A]\r\nFG_TEXT='dbg[Port B].txt';\r\nFG_X=1;\r\n\r\n"
                    "[Port B]  \r\nFG_TEXT='luts/[Port A]/[Kamerasektion]';\r\nFG_X=2;\r\n");
    Fg_ConfigFileParser p(nullptr, path.c_str(), 1);
    int32_t x = 0;
    char text[64];
    EXPECT_EQ(p.parsePortIntKey(0, "FG_X", &x), 0);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(p.parsePortKey(0, "FG_TEXT", text, sizeof text), 0);
    EXPECT_STREQ(text, "dbg[Port B].txt");
    EXPECT_EQ(p.parsePortIntKey(1, "FG_X", &x), 0);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(p.parsePortKey(1, "FG_TEXT", text, sizeof text), 0);
    EXPECT_STREQ(text, "luts/[Port A]/[Kamerasektion]");
}

// Files written by hand or by other editors: a port section runs to the next port section
// line, whatever other section lines and blanks stand around it; a key is never taken from
// another port's section.
TEST(PersistConfigFile, HandWrittenSectionsKeepTheirKeys) {
    const std::string body = "[Kamerasektion]\r\nAktivePort=0;\r\n\r\n[Port A]\r\nFG_X=1;\r\n"
                             "FG_Y=2;\r\n\r\n[Port B]\r\nFG_X=3;\r\nFG_Y=4;\r\nFG_Z=5;\r\n";
    const auto edit = [&](const std::string& from, const std::string& to) {
        std::string t = body;
        return t.replace(t.find(from), from.size(), to);
    };
    struct Case {
        const char* what;
        std::string content;
        int32_t xA, yA, zA, yB;  // -1: not found
    } cases[] = {
        {"as written", body, 1, 2, -1, 4},
        {"byte order mark", "\xEF\xBB\xBF" + body, 1, 2, -1, 4},
        {"text after the section line", edit("[Port A]", "[Port A] ; camera 0"), 1, 2, -1, 4},
        {"another section inside a port", edit("FG_Y=2;", "[note]\r\nFG_Y=2;"), 1, 2, -1, 4},
        {"another section inside, with blanks", edit("FG_Y=4;", "  [note] x\r\nFG_Y=4;"), 1, 2, -1, 4},
        {"blank before a port section line", edit("[Port B]", " [Port B]"), 1, 2, -1, 4},
        {"blank before a port section line, key only there", edit("FG_Y=2;\r\n\r\n[Port B]", "\r\n\t[Port B]"), 1, -1, -1, 4},
        {"a byte order mark inside is no mark", edit("[Port A]", "\xEF\xBB\xBF[Port A]"), -1, -1, -1, 4},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("h.mcf");
        writeFile(path, c.content);
        Fg_ConfigFileParser p(nullptr, path.c_str(), 1);
        int32_t v = 0;
        EXPECT_EQ(p.parseIntKeyFromHeader("AktivePort", &v), 0) << c.what;
        const std::tuple<int, const char*, int32_t> lookups[] = {
            {0, "FG_X", c.xA}, {0, "FG_Y", c.yA}, {0, "FG_Z", c.zA}, {1, "FG_Y", c.yB}};
        for (const auto& [port, key, expected] : lookups) {
            v = -1;
            EXPECT_EQ(p.parsePortIntKey(port, key, &v), expected < 0 ? -1 : 0) << c.what << " " << key;
            EXPECT_EQ(v, expected) << c.what << " " << key;
        }
    }
}

// A path that is no regular file is not read, without waiting for a writer or reading
// without end; neither is a file with a line longer than the reader's longest.
TEST(PersistConfigFile, OnlyRegularFilesOfBoundedLinesAreRead) {
    TempDir dir;
    std::vector<std::pair<std::string, bool>> cases;
    for (const std::string& path : irregularFiles(dir.path, ".mcf")) cases.emplace_back(path, false);
    ASSERT_EQ(cases.size(), 4u);
    const std::string line20 = "FG_X='" + std::string(12, 'x') + "';";  // 20 characters
    writeFile(dir.file("at.mcf"), "[Port A]\r\n" + line20 + "\r\n");
    writeFile(dir.file("atlf.mcf"), "[Port A]\n" + line20);
    writeFile(dir.file("over.mcf"), "[Port A]\r\nFG_Y=1;\r\n" + line20 + "y\r\n");
    writeFile(dir.file("overend.mcf"), "[Port A]\r\nFG_Y=1;\r\n" + line20 + "y");
    for (const char* name : {"at.mcf", "atlf.mcf"}) cases.emplace_back(dir.file(name), true);
    for (const char* name : {"over.mcf", "overend.mcf"}) cases.emplace_back(dir.file(name), false);
    for (const auto& [path, read] : cases) {
        SCOPED_TRACE(path);
        // A regular file with a long line exists; it is its reading that refuses it.
        EXPECT_EQ(Fg_ConfigFileParser::checkFileExist(path.c_str()), read || path.find("over") != std::string::npos);
        Fg_ConfigFileParser p(nullptr, path.c_str(), 1, 20);
        EXPECT_EQ(p.hasFile(), read);
        char out[32] = {};
        EXPECT_EQ(p.parsePortKey(0, "FG_X", out, sizeof out), read ? 0 : -8000);
        EXPECT_STREQ(out, read ? "xxxxxxxxxxxx" : "Error");
    }
}

// A file is read under a shared lock: while a save in place holds the file (under the
// exclusive lock) a load waits, and reads the whole new file once the save is done; a save
// that holds it longer than the lock's wait leaves it unread, as a file that cannot be read.
TEST(PersistConfigFile, ALoadWaitsForASaveInPlaceWithinTheLocksWait) {
    TempDir dir;
    const std::string path = dir.file("locked.mcf");
    const std::string before = "[Port A]\r\nFG_X=1;\r\nFG_Y=1;\r\n", after = "[Port A]\r\nFG_X=22;\r\nFG_Y=22;\r\n";
    const auto load = [&] {
        Fg_ConfigFileParser p(nullptr, path.c_str(), 1);
        int32_t x = -1, y = -1;
        p.parsePortIntKey(0, "FG_X", &x);
        p.parsePortIntKey(0, "FG_Y", &y);
        return std::tuple{p.hasFile(), x, y};
    };
    writeFile(path, before);
    EXPECT_EQ(loadDuringSaveInPlace(path, after, load), std::pair(true, std::tuple(true, 22, 22)));
    const auto [answer, took] = loadWhileLocked(path, load);
    EXPECT_EQ(answer, std::tuple(false, -1, -1));
    EXPECT_GE(took, vexa::templates::platform::kFileLockWait);
}

// A file of 16 MiB of empty lines is read, and its keys looked up, within 200 MB: the
// reader holds the file in one buffer, not one text per line.
TEST(PersistConfigFile, AFileOfEmptyLinesTakesASmallMultipleOfItsSize) {
    TempDir dir;
    const std::string path = dir.file("empty.mcf");
    writeFile(path, std::string(std::size_t{16} << 20, '\n'));
    const std::int64_t grown = peakMemoryOf([&] {
        Fg_ConfigFileParser p(nullptr, path.c_str(), 1);
        char value[16];
        p.parseKeyFromLine("Hersteller", value, sizeof value);
        p.parsePortKey(0, "FG_X", value, sizeof value);
    });
    if (grown < 0) GTEST_SKIP() << "the system tells no peak memory of a process";
    EXPECT_LT(grown, std::int64_t{200} << 20);
}

TEST(PersistConfigFile, NumberConversions) {
    const std::pair<const char*, int32_t> ints[] = {
        {"42", 42}, {"  -17xyz", -17}, {"+8", 8}, {"", 0}, {"abc", 0}, {"1e3", 1},
        {"99999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999", std::numeric_limits<int32_t>::min()}};
    for (auto [text, value] : ints) {
        int32_t out = -1;
        Fg_ConfigFileParser::getIntValue(text, &out);
        EXPECT_EQ(out, value) << text;
    }
    const std::pair<const char*, int64_t> i64s[] = {
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()}, {"0x1F", 31}, {"017", 15},
        {" 12;", 12}, {"nothing", -1}, {"", -1}, {"9223372036854775808", -1}};
    for (auto [text, value] : i64s) {
        int64_t out = -1;
        Fg_ConfigFileParser::getIntValue(text, &out);
        EXPECT_EQ(out, value) << text;
    }
    const std::pair<const char*, uint64_t> u64s[] = {
        {"18446744073709551615", std::numeric_limits<uint64_t>::max()}, {"-1", 5}, {"x", 5}};
    for (auto [text, value] : u64s) {
        uint64_t out = 5;
        Fg_ConfigFileParser::getIntValue(text, &out);
        EXPECT_EQ(out, value) << text;
    }
    const std::pair<double, const char*> doubles[] = {
        {0.1, "0.1"}, {34359738.36, "34359738.36"}, {1.0 / 3, "0.333333333333"},
        {1e12, "1e+12"}, {123456789012.0, "123456789012"}, {0.0001, "0.0001"},
        {0.00001, "1e-05"}, {-1, "-1"}, {1e300, "1e+300"}};
    for (auto [value, text] : doubles) {
        EXPECT_EQ(Fg_ConfigFileParser::formatDouble(value), text);
        double back = 0;
        Fg_ConfigFileParser::getDoubleValue(text, &back);
        EXPECT_DOUBLE_EQ(back, std::stod(text)) << text;
    }
    // Beyond the double range, as the C library reads it: above it infinite, below its
    // smallest magnitude zero, each with its sign.
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<const char*, double> beyond[] = {
        {"1e999", inf}, {"-1e999", -inf}, {"2e308", inf}, {" +1.8e308;", inf},
        {"123456789e301", inf}, {"0.0001e309", 1e305}, {"0.00001e-400", 0.0}, {"-1e-999", -0.0},
        {"0.000000000000001e-310", 0.0}, {"1e99999999999999999999", inf}, {"1e-99999999999999999999", 0.0},
        {"1e308", 1e308}, {"4.9e-324", 4.9e-324}};
    for (auto [text, value] : beyond) {
        double back = 7;
        Fg_ConfigFileParser::getDoubleValue(text, &back);
        EXPECT_EQ(back, value) << text;
        EXPECT_EQ(std::signbit(back), std::signbit(value)) << text;
    }
}

// The values the file writes as it writes a value: the file's text of each is the value's,
// and a little further on each side is another text (values of more digits count as the
// file holds them).
TEST(PersistConfigFile, SameInFileStaysWithinTheTwelfthDigit) {
    const double values[] = {0.0291038304567, 0.029103830456733697, 125000000, 124999999.99999999, 1000, -1000,
                             999.999999999, 4096, 0.1, -1e-5, 1e300};
    for (const double value : values) {
        SCOPED_TRACE(testing::Message() << std::setprecision(17) << value);
        const std::string text = Fg_ConfigFileParser::formatDouble(value);
        const auto [below, above] = Fg_ConfigFileParser::sameInFile(value);
        const double held = std::stod(text);
        EXPECT_LT(below, held);
        EXPECT_GT(above, held);
        EXPECT_EQ(Fg_ConfigFileParser::formatDouble(below), text);
        EXPECT_EQ(Fg_ConfigFileParser::formatDouble(above), text);
        EXPECT_NE(Fg_ConfigFileParser::formatDouble(below - (held - below) * 0.1), text);
        EXPECT_NE(Fg_ConfigFileParser::formatDouble(above + (above - held) * 0.1), text);
    }
    for (const double value : {0.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(Fg_ConfigFileParser::sameInFile(value), (std::array{value, value}));
    const auto nan = Fg_ConfigFileParser::sameInFile(std::nan(""));
    EXPECT_TRUE(std::isnan(nan[0]) && std::isnan(nan[1]));
}

TEST(PersistConfigFile, SaveFailuresLeaveTargetAlone) {
    TempDir dir;
    {   // no ".mcf": refused, nothing created
        Fg_ConfigFileParser p(nullptr, nullptr, 0);
        EXPECT_FALSE(p.setSaveFile(dir.file("cam.txt").c_str()));
        EXPECT_FALSE(p.setSaveFile(nullptr));
        EXPECT_EQ(p.commitSaveFile(), -5001);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path));
    }
    {   // directory that cannot take the file
        Fg_ConfigFileParser p(nullptr, nullptr, 0);
        EXPECT_FALSE(p.setSaveFile(dir.file("missing/cam.mcf").c_str()));
        writeFile(dir.file("plainfile"), "x");
        EXPECT_FALSE(p.setSaveFile(dir.file("plainfile/cam.mcf").c_str()));
    }
    const std::string target = dir.file("keep.mcf");
    writeFile(target, "old");
    {   // abandoned save: the target keeps its content, no temporary remains
        Fg_ConfigFileParser p(nullptr, nullptr, 0);
        ASSERT_TRUE(p.setSaveFile(target.c_str()));
        p.writeConfigFileHeader();
    }
    EXPECT_EQ(readFile(target), "old");
    {   // a failed key write marks the save failed: nothing reaches the target
        Fg_ConfigFileParser p(nullptr, nullptr, 0);
        ASSERT_TRUE(p.setSaveFile(target.c_str()));
        p.writeConfigFileHeader();
        p.markWriteFailed();
        EXPECT_EQ(p.writeConfigFileIntKey("FG_X", 1), -5001);
        EXPECT_EQ(p.commitSaveFile(), -5001);
    }
    EXPECT_EQ(readFile(target), "old");
    {   // a directory stands where the file goes: no regular file, refused
        const std::string blocked = dir.file("blocked.mcf");
        std::filesystem::create_directory(blocked);
        std::filesystem::create_directory(blocked + "/inner");
        Fg_ConfigFileParser p(nullptr, nullptr, 0);
        EXPECT_FALSE(p.setSaveFile(blocked.c_str()));
        EXPECT_EQ(p.commitSaveFile(), -5001);
        EXPECT_TRUE(std::filesystem::is_directory(blocked + "/inner"));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 3); // plainfile, keep, blocked
}

TEST(PersistConfigFile, FileChecksAndReadersWithoutFile) {
    TempDir dir;
    const std::string path = dir.file("a.mcf.bak");
    writeFile(path, "[Port A]\nFG_X=1;\n");
    EXPECT_TRUE(Fg_ConfigFileParser::checkFileType(path.c_str()));
    EXPECT_FALSE(Fg_ConfigFileParser::checkFileType("a.MCF"));
    EXPECT_FALSE(Fg_ConfigFileParser::checkFileType(nullptr));
    EXPECT_TRUE(Fg_ConfigFileParser::checkFileExist(path.c_str()));
    EXPECT_FALSE(Fg_ConfigFileParser::checkFileExist(dir.file("none.mcf").c_str()));
    EXPECT_EQ(Fg_ConfigFileParser::makePortSectionName(1), "[Port B]");

    const std::string wrongType = dir.file("a.txt");
    writeFile(wrongType, "[Port A]\nFG_X=1;\n");
    for (const std::string& p : {wrongType, dir.file("none.mcf")}) {
        Fg_ConfigFileParser parser(nullptr, p.c_str(), 1);
        EXPECT_FALSE(parser.hasFile());
        char out[16];
        EXPECT_EQ(parser.parsePortKey(0, "FG_X", out, sizeof out), -8000);
    }
    Fg_ConfigFileParser parser(nullptr, path.c_str(), 1);
    char out[16];
    EXPECT_EQ(parser.parsePortKey(0, "FG_X", out, sizeof out), 0);
    EXPECT_STREQ(out, "1");
}

TEST(PersistConfigFile, DebugLogWritesOnlyWhenOpen) {
    TempDir dir;
    ConfigParserLog log;
    EXPECT_EQ(log.logError("nothing"), 0);
    ASSERT_TRUE(log.open(dir.file("p.log").c_str()));
    Fg_ConfigFileParser p(&log, nullptr, 0);
    EXPECT_FALSE(p.setSaveFile("x.txt"));
    log.logInfo("count", 3);
    log.logErrorDouble("rate", "FG_D", 0.5);
    EXPECT_EQ(log.close(), 0);
    EXPECT_EQ(readFile(dir.file("p.log")),
              "quadrillIV::Error >> Config File is Invalid;\r\n"
              "quadrillIV::Info >> count >> 3;\r\n"
              "quadrillIV::Error >> rate >> FG_D >> 0.5;\r\n");
    const std::string t = ConfigParserLog::currentTimeText();
    EXPECT_EQ(t.size(), 25u);
    EXPECT_EQ(t.back(), '\n');
}

} // namespace
