// Parsing and formatting of the values that grabctl reads from a command line.
#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "ErrorText.h"
#include "Session.h"
#include "Text.h"
#include "Values.h"

namespace {

using grabctl::parseDouble;
using grabctl::parseInt32;
using grabctl::parseInt64;
using grabctl::parseUInt32;
using grabctl::parseUInt64;

struct IntCase {
    const char* text;
    std::optional<int64_t> int32;   // expected parseInt32
    std::optional<int64_t> uint32;  // expected parseUInt32
};

TEST(ToolsValues, IntegersOfThirtyTwoBitsAcceptOnlyWholeNumbersThatFit) {
    const std::vector<IntCase> cases = {
        {"0", 0, 0},
        {"1024", 1024, 1024},
        {"+7", 7, 7},
        {"-1", -1, std::nullopt},
        {"0x10", 16, 16},
        {"0XfF", 255, 255},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", std::nullopt, 2147483648},
        {"-2147483648", -2147483648LL, std::nullopt},
        {"4294967295", std::nullopt, 4294967295LL},
        {"4294967296", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"0x", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {" 12", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
        {"--3", std::nullopt, std::nullopt},
        {"+-3", std::nullopt, std::nullopt},
        {"FG_GRAY", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto i = parseInt32(c.text);
        auto u = parseUInt32(c.text);
        EXPECT_EQ(i ? std::optional<int64_t>(*i) : std::nullopt, c.int32);
        EXPECT_EQ(u ? std::optional<int64_t>(*u) : std::nullopt, c.uint32);
    }
}

TEST(ToolsValues, SixtyFourBitIntegersReachTheirLimits) {
    EXPECT_EQ(parseInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parseInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(parseInt64("9223372036854775808"), std::nullopt);
    EXPECT_EQ(parseInt64("-9223372036854775809"), std::nullopt);
    EXPECT_EQ(parseUInt64("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(parseUInt64("0xFFFFFFFFFFFFFFFF"), UINT64_MAX);
    EXPECT_EQ(parseUInt64("18446744073709551616"), std::nullopt);
    EXPECT_EQ(parseUInt64("-1"), std::nullopt);
}

TEST(ToolsValues, DoublesAreReadAndWrittenTheSameUnderAnyLocale) {
    // a locale with a decimal comma, when the machine has one, must change nothing
    const char* locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(parseDouble("1.5"), 1.5);
    EXPECT_EQ(parseDouble("-2e3"), -2000.0);
    EXPECT_EQ(parseDouble("7"), 7.0);
    EXPECT_EQ(parseDouble("1,5"), std::nullopt);
    EXPECT_EQ(parseDouble("nan"), std::nullopt);
    EXPECT_EQ(parseDouble("inf"), std::nullopt);
    EXPECT_EQ(parseDouble("1e999"), std::nullopt);
    EXPECT_EQ(parseDouble(""), std::nullopt);
    EXPECT_EQ(grabctl::formatDouble(0.1), "0.1");
    EXPECT_EQ(grabctl::formatDouble(375.0), "375");
    const double awkward = 124.99999999999999;
    EXPECT_EQ(parseDouble(grabctl::formatDouble(awkward)), awkward);
    if (locale) std::setlocale(LC_ALL, "C");
}

// The failure a call throws.
template <typename Call>
grabctl::Failure failureOf(Call call) {
    try {
        call();
    } catch (const grabctl::Failure& f) {
        return f;
    }
    ADD_FAILURE() << "no failure thrown";
    return {};
}

// Words of a script line: a word written with quotes or a backslash is literal, a value
// even where it looks like an option; '#' begins a comment only where a word would start.
TEST(ToolsCommandLine, WordsSplitAtBlanksWithQuotesEscapesAndComments) {
    using Words = std::vector<grabctl::Word>;
    const std::vector<std::pair<std::string, Words>> cases = {
        {"set FG_WIDTH 1024", {{"set"}, {"FG_WIDTH"}, {"1024"}}},
        {"  get\tFG_WIDTH  --port 1 ", {{"get"}, {"FG_WIDTH"}, {"--port"}, {"1"}}},
        {"set FG_LUT_CUSTOM_FILE \"my lut.lut\"",
         {{"set"}, {"FG_LUT_CUSTOM_FILE"}, {"my lut.lut", true}}},
        {"set X \"\"", {{"set"}, {"X"}, {"", true}}},
        {"set X \"a\\\"b\"", {{"set"}, {"X"}, {"a\"b", true}}},
        {"set X \"--json\"", {{"set"}, {"X"}, {"--json", true}}},
        {"set X a\"b c\"d", {{"set"}, {"X"}, {"ab cd", true}}},
        {"# a comment", {}},
        {"get FG_WIDTH # why", {{"get"}, {"FG_WIDTH"}}},
        {"get FG_WIDTH #why", {{"get"}, {"FG_WIDTH"}}},
        {"set X \"#not a comment\"", {{"set"}, {"X"}, {"#not a comment", true}}},
        {"set FG_LUT_SAVE_FILE cam#1.lut", {{"set"}, {"FG_LUT_SAVE_FILE"}, {"cam#1.lut"}}},
        {"set X c\\ d.lut", {{"set"}, {"X"}, {"c d.lut", true}}},
        {"set X \\#1 \\\\", {{"set"}, {"X"}, {"#1", true}, {"\\", true}}},
        {"set X \\--port", {{"set"}, {"X"}, {"--port", true}}},
        {"set X a\\", {{"set"}, {"X"}, {"a\\"}}},  // a backslash that ends the line stays
        {"", {}},
        {"get X\r", {{"get"}, {"X"}}},
    };
    for (const auto& [line, words] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(grabctl::splitCommandLine(line), words);
    }
    EXPECT_THROW(grabctl::splitCommandLine("set X \"open"), grabctl::Failure);
    // a word holding NUL would reach the applet cut short
    for (const std::string line : {"get FG_W" + std::string(1, '\0') + "IDTH",
                                   "set X \"a" + std::string(1, '\0') + "\""})
        EXPECT_EQ(failureOf([&] { grabctl::splitCommandLine(line); }).exitCode, 2);
    EXPECT_EQ(grabctl::splitCommandLine("get X # a" + std::string(1, '\0')),
              (Words{{"get"}, {"X"}}));
}

TEST(ToolsErrorText, FailureMessagesNameWhatWasAskedAndWhatWasWrong) {
    using grabctl::ScanKind;
    grabctl::Failure refused =
        failureOf([] { grabctl::refused("set FG_WIDTH=5 on port 0", -7080, ScanKind::Line); });
    EXPECT_EQ(refused.message(),
              "set FG_WIDTH=5 on port 0: -7080, value not aligned to the parameter's step");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.code, -7080);
    grabctl::Failure withReason =
        failureOf([] { grabctl::refused("load x", -2076, ScanKind::Area, "why"); });
    EXPECT_EQ(withReason.message(),
              "load x: -2076, configuration or LUT file missing or of the wrong type (why)");
    grabctl::Failure failed =
        failureOf([] { grabctl::failed("xml on port 0", "cannot write f: why"); });
    EXPECT_EQ(failed.message(), "xml on port 0: cannot write f: why");
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.code, 0);
    grabctl::Failure usage =
        failureOf([] { grabctl::notUnderstood("set FG_WIDTH=abc on port 0", "not a number"); });
    EXPECT_EQ(usage.message(), "set FG_WIDTH=abc on port 0: not a number");
    EXPECT_EQ(usage.exitCode, 2);
}

// The codes a header declares: its lines that hold `marker`, each of which must match
// `declaration` (name, value), so a code written another way fails instead of being missed.
std::vector<std::pair<std::string, int>> declaredCodes(const std::string& header,
                                                       const std::string& marker,
                                                       const std::regex& declaration) {
    std::ifstream in(std::string(VEXA_SOURCE_DIR) + "/" + header);
    EXPECT_TRUE(in) << header;
    std::vector<std::pair<std::string, int>> codes;
    for (std::string line; std::getline(in, line);) {
        if (line.find(marker) == std::string::npos) continue;
        std::smatch m;
        EXPECT_TRUE(std::regex_search(line, m, declaration)) << header << ": " << line;
        if (!m.empty()) codes.emplace_back(m[1], std::stoi(m[2]));
    }
    EXPECT_FALSE(codes.empty()) << header;
    return codes;
}

// Every code the applets declare, and every code of the simulated host and board that an
// applet passes on (design parameters, register ids, the open), has a meaning for both
// kinds of applet; a code added to the headers without one fails here.
TEST(ToolsErrorText, EveryDeclaredCodeHasAMeaningForEveryKindOfApplet) {
    auto codes = declaredCodes("framework/core/ErrorCodes.h", "constexpr int",
                               std::regex(R"(constexpr int (\w+) = (-?\d+);)"));
    for (const char* marker : {"#define SIMHOST_E_", "#define SIMHW_E_"}) {
        auto platform = declaredCodes("include/vexa/sim_control.h", marker,
                                      std::regex(R"(#define (\w+) \((-?\d+)\))"));
        codes.insert(codes.end(), platform.begin(), platform.end());
    }
    for (const auto& [name, code] : codes)
        for (auto kind : {grabctl::ScanKind::Line, grabctl::ScanKind::Area})
            EXPECT_STRNE(grabctl::errorMeaning(code, kind), "unknown error")
                << name << " " << code << (kind == grabctl::ScanKind::Area ? " (area)" : " (line)");
    EXPECT_STREQ(grabctl::errorMeaning(-424242, grabctl::ScanKind::Line), "unknown error");
}

// -2078 is the release of a string with the wrong type code, and in area-scan applets a
// pulse-form generator that a new downscale no longer fits into the frame period.
TEST(ToolsErrorText, ACodeWithTwoMeaningsIsToldForTheKindOfApplet) {
    EXPECT_STREQ(grabctl::errorMeaning(-2078, grabctl::ScanKind::Line),
                 "string release with a type other than 22");
    EXPECT_STREQ(grabctl::errorMeaning(-2078, grabctl::ScanKind::Area),
                 "a pulse-form generator no longer fits the frame period");
}

TEST(ToolsText, Utf8IsCheckedByTheStandardsRules) {
    struct Case {
        std::string text;
        bool utf8;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"plain ASCII\x01\x7f", true},
        {"caf\xc3\xa9", true},             // two bytes
        {"\xe2\x82\xac", true},            // three bytes
        {"\xf0\x9f\x98\x80", true},        // four bytes
        {"\xf4\x8f\xbf\xbf", true},        // U+10FFFF
        {"\xe9", false},                   // a Latin-1 byte
        {"\x80", false},                   // a continuation byte alone
        {"\xc0\x80", false},               // overlong
        {"\xe0\x80\xaf", false},           // overlong
        {"\xed\xa0\x80", false},           // a surrogate
        {"\xf4\x90\x80\x80", false},       // beyond U+10FFFF
        {"\xf5\x80\x80\x80", false},
        {"\xe2\x82", false},               // cut short
        {"\xc3\xa9\xc3", false},
        {"\xe2\x28\xa1", false},           // a continuation that is none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(grabctl::isUtf8(c.text), c.utf8);
        // the JSON form is the text itself when it is UTF-8, else its bytes as Latin-1
        EXPECT_EQ(grabctl::jsonSafe(c.text), c.utf8 ? c.text : grabctl::latin1ToUtf8(c.text));
        EXPECT_TRUE(grabctl::isUtf8(grabctl::jsonSafe(c.text)));
    }
    EXPECT_EQ(grabctl::latin1ToUtf8("\xb5s \xe9"), "\xc2\xb5s \xc3\xa9");
}

// A long text in a message: its start, never a character cut, its length and, where asked,
// its end.
TEST(ToolsText, LongTextsAreShortenedToTheirStartAndLength) {
    const std::string a60(60, 'a'), e = "\xc3\xa9";
    struct Case {
        std::string text;
        size_t tail;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {std::string(200, 'a'), 0, std::string(200, 'a')},
        {std::string(201, 'a'), 0, a60 + "... (201 bytes)"},
        {std::string(59, 'a') + e + std::string(200, 'b'), 0,
         std::string(59, 'a') + "... (261 bytes)"},
        {a60 + std::string(200, 'b') + "xyz", 3, a60 + "... (263 bytes) ...xyz"},
        {a60 + std::string(200, 'b') + e + "z", 2, a60 + "... (263 bytes) ..." + e + "z"},
        {std::string(203, 'a'), 3, std::string(203, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(grabctl::shortened(c.text, c.tail), c.shown);
    }
}

TEST(ToolsValues, IntegerTextIsRecognisedWhateverItsSize) {
    for (const char* text :
         {"0", "-1", "+7", "99999999999999999999999", "0xFFFFFFFFFFFFFFFFFF", "0Xab"})
        EXPECT_TRUE(grabctl::isIntegerText(text)) << text;
    for (const char* text : {"", "-", "0x", "1.5", "1e3", "12abc", " 1", "0xg", "--1", "abc"})
        EXPECT_FALSE(grabctl::isIntegerText(text)) << text;
}

}  // namespace
