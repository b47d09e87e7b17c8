// grabctl run as a process, the way a person or a script uses it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "AppletFacts.h"
#include "ErrorText.h"
#include "GrabctlRunner.h"

namespace {

using grabctl_test::Outcome;
using grabctl_test::runGrabctl;
using grabctl_test::ScratchFolder;

const std::string kApplet = vexa::facts::appletOfColour("dual_line", "gray").name;

bool appletBuilt() {
    return std::filesystem::exists(std::string(VEXA_BUILD_LIB) + "/" + kApplet + ".so");
}

#define REQUIRE_APPLET() \
    if (!appletBuilt()) GTEST_SKIP() << kApplet << ".so is not built"

// The code of a failure line "<what>: <code>, <meaning of the code>" (kApplet is a
// line-scan applet).
struct Reported {
    bool matched = false;
    int code = 0;
};
Reported reported(const std::string& err, const std::string& what) {
    size_t at = err.find(what + ": -");
    if (at == std::string::npos) return {};
    std::istringstream rest(err.substr(at + what.size() + 2));
    int code = 0;
    std::string meaning;
    if (!(rest >> code) || rest.get() != ',' || rest.get() != ' ' || !std::getline(rest, meaning))
        return {};
    if (meaning.rfind(grabctl::errorMeaning(code, grabctl::ScanKind::Line), 0) != 0) return {};
    return {true, code};
}

// Printed lines split into blank-separated words.
using Rows = std::vector<std::vector<std::string>>;
Rows rowsOf(const std::string& text) {
    Rows rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        rows.emplace_back();
        for (std::string w; words >> w;) rows.back().push_back(w);
    }
    return rows;
}

// The words of the first row whose first word is `first`; empty when there is none.
std::vector<std::string> rowOf(const std::string& text, const std::string& first) {
    for (auto& row : rowsOf(text))
        if (!row.empty() && row[0] == first) return row;
    return {};
}

// A small design for the applet: one parameter per value form, ids 1 to 4; the applet
// reaches them directly as ids 2000001 to 2000004.
const std::string kTestDesign =
    "vexa-design 1\n"
    "name " + kApplet + "\n"
    "param Device1_Process0_Test_Count id=1 type=uint32 init=7\n"
    "param Device1_Process0_Test_Offset id=2 type=int32 init=0\n"
    "param Device1_Process0_Test_Period id=3 type=double init=0\n"
    "param Device1_Process0_Test_Label id=4 type=string init=start\n";

TEST(ToolsGrabctl, UsageAndLookupMistakesAnswerWithAMessageAndANonZeroCode) {
    ScratchFolder empty;
    ScratchFolder junk;
    grabctl_test::writeFile(junk.file("notanapplet.so"), "this is no library");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string inErr;
    };
    const std::vector<Case> cases = {
        {{}, 2, "usage: grabctl"},
        {{"--log"}, 2, "--log needs a value"},
        {{"--log", "loud", "applets"}, 2, "bad log level 'loud'"},
        {{"applets", "extra"}, 2, "applets takes no arguments"},
        {{"--dir", empty.path(), "no_such_applet", "params"}, 1,
         "open no_such_applet: cannot load " + empty.path() + "/no_such_applet.so"},
        {{"--dir", junk.path(), "notanapplet", "info"}, 1, "open notanapplet: cannot load"},
        // a folder whose libraries do not load says why for each
        {{"--dir", junk.path(), "applets"}, 1,
         "grabctl: applets: no applets in " + junk.path() + ":\n  " + junk.path() +
             "/notanapplet.so: "},
        {{"--dir", junk.file("missing"), "applets"}, 1,
         "grabctl: applets: cannot read the folder " + junk.file("missing") +
             ": No such file or directory"},
        // an empty name is no file or folder at all
        {{"--dir", "", "applets"}, 2, "grabctl: usage: --dir: empty folder name"},
        {{"--hap", "", "no_such_applet", "info"}, 2, "grabctl: usage: --hap: empty file name"},
        {{"no_such_applet", "run", ""}, 2, "grabctl: usage: run: empty file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Outcome o = runGrabctl(c.args);
        EXPECT_EQ(o.exitCode, c.exitCode);
        EXPECT_NE(o.err.find(c.inErr), std::string::npos) << o.err;
    }
    // a folder without libraries is no failure
    Outcome none = runGrabctl({"--dir", empty.path(), "applets"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "no applets in " + empty.path() + "\n");
    Outcome help = runGrabctl({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("set NAME|ID VALUE"), std::string::npos);
}

TEST(ToolsGrabctl, AppletsListsTheBuiltApplets) {
    REQUIRE_APPLET();
    Outcome o = runGrabctl({"applets"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // every applet of the manifest, with its port count
    for (const auto& applet : vexa::facts::applets()) {
        auto row = rowOf(o.out, applet.name);
        ASSERT_GE(row.size(), 3u) << applet.name << "\n" << o.out;
        EXPECT_EQ(row[1], std::to_string(applet.ports)) << applet.name;
    }
}

TEST(ToolsGrabctl, ParamsListsEveryParameterWithItsCurrentValue) {
    REQUIRE_APPLET();
    Outcome table = runGrabctl({kApplet, "params"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_EQ(rowsOf(table.out).front(),
              (std::vector<std::string>{"ID", "NAME", "ACCESS", "VALUE", "RANGE"}));
    // the number of processes answers on every applet, described or not
    auto row = rowOf(table.out, "3070");
    ASSERT_GE(row.size(), 4u) << table.out;
    EXPECT_EQ(row[1], "FG_NR_OF_PROCESSES");
    EXPECT_EQ(row[3], "2");

    Outcome json = runGrabctl({kApplet, "params", "--json", "--port", "1"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out.front(), '[');
    EXPECT_EQ(json.out.substr(json.out.size() - 2), "]\n");
    EXPECT_NE(json.out.find("\"id\":3070,\"name\":\"FG_NR_OF_PROCESSES\",\"value\":2"),
              std::string::npos);
    // one object per table row
    auto rows = std::count(table.out.begin(), table.out.end(), '\n') - 1;
    auto objects = std::count(json.out.begin(), json.out.end(), '{') -
                   std::count(json.out.begin(), json.out.end(), '[') + 1;
    EXPECT_GE(objects, rows);
}

// A table cell that the JSON document holds as null: a double that is not finite.
bool nonFiniteText(const std::string& cell) {
    return cell == "inf" || cell == "-inf" || cell == "nan" || cell == "-nan";
}

// Every port document of every applet is strict JSON with one object per table row, in
// the table's order; a value the table shows as infinite or NaN is null there. The
// trigger input's frequency reads +infinity while no period has been counted.
TEST(ToolsGrabctl, ParamsJsonParsesOnEveryPortOfEveryApplet) {
    REQUIRE_APPLET();
    const char* kFrequency = "FG_TRIGGERIN_STATS_FREQUENCY";
    for (const auto& applet : vexa::facts::applets()) {
        const bool hasFrequency = applet.tables().findCatalogue(kFrequency) != nullptr;
        for (int port = 0; port < applet.ports; ++port) {
            SCOPED_TRACE(std::string(applet.name) + " port " + std::to_string(port));
            const std::string portText = std::to_string(port);
            Outcome table = runGrabctl({applet.name, "params", "--port", portText});
            Outcome json = runGrabctl({applet.name, "params", "--port", portText, "--json"});
            ASSERT_EQ(table.exitCode, 0) << table.err;
            ASSERT_EQ(json.exitCode, 0) << json.err;
            nlohmann::json doc;
            try {
                doc = nlohmann::json::parse(json.out);
            } catch (const nlohmann::json::parse_error& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            ASSERT_TRUE(doc.is_array());

            std::istringstream lines(table.out);
            std::string header;
            std::getline(lines, header);
            const size_t valueColumn = header.find("VALUE");  // the columns before it are ASCII
            ASSERT_NE(valueColumn, std::string::npos) << header;
            size_t row = 0;
            bool frequencyListed = false;
            for (std::string line; std::getline(lines, line); ++row) {
                ASSERT_LT(row, doc.size()) << "more table rows than JSON objects";
                const nlohmann::json& object = doc[row];
                std::string id, name, value;
                std::istringstream(line) >> id >> name;
                std::istringstream(line.substr(std::min(valueColumn, line.size()))) >> value;
                EXPECT_EQ(object.at("id").get<int>(), std::stoi(id)) << line;
                if (nonFiniteText(value)) {
                    EXPECT_TRUE(object.at("value").is_null()) << line;
                }
                if (name == kFrequency) {
                    frequencyListed = true;
                    EXPECT_EQ(value, "inf") << line;
                    EXPECT_TRUE(object.at("value").is_null()) << object.dump();
                }
            }
            EXPECT_EQ(row, doc.size()) << "more JSON objects than table rows";
            EXPECT_EQ(frequencyListed, hasFrequency);
        }
    }
}

// Texts reach the document whole, and the document stays UTF-8 whatever bytes a text
// holds: quotes, backslashes and control characters escaped, a UTF-8 text as itself, a
// text that is not UTF-8 with each byte taken as Latin-1.
TEST(ToolsGrabctl, ParamsJsonCarriesTextsWhole) {
    REQUIRE_APPLET();
    ScratchFolder work;  // setting the file name saves the LUT there
    struct Case {
        std::string given;
        std::string json;
    };
    const std::vector<Case> cases = {
        {"q\"b\\s\x01", "q\"b\\s\x01"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8
        {"\xb5", "\xc2\xb5"},                                     // a lone Latin-1 micro sign
        {"caf\xc3\xa9 \xe9", "caf\xc3\x83\xc2\xa9 \xc3\xa9"},      // UTF-8 and a Latin-1 byte
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},             // a surrogate is no UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.given));
        // the file name as the script gives it: quotes and backslashes kept by a backslash
        std::string quoted;
        for (char ch : c.given)
            quoted += (ch == '"' || ch == '\\' ? "\\" : "") + std::string(1, ch);
        Outcome o = runGrabctl({kApplet}, "set FG_LUT_SAVE_FILE \"" + work.path() + "/" + quoted +
                                              "\"\nparams --json\n");
        ASSERT_EQ(o.exitCode, 0) << o.err;
        nlohmann::json doc = nlohmann::json::parse(o.out);
        auto file = std::find_if(doc.begin(), doc.end(), [](const nlohmann::json& p) {
            return p.at("name") == "FG_LUT_SAVE_FILE";
        });
        ASSERT_NE(file, doc.end());
        EXPECT_EQ(file->at("value"), work.path() + "/" + c.json);
    }
}

TEST(ToolsGrabctl, GetFindsAParameterByNameOrById) {
    REQUIRE_APPLET();
    for (const char* key : {"FG_NR_OF_PROCESSES", "3070"}) {
        Outcome o = runGrabctl({kApplet, "get", key});
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.out, "2\n") << key;
    }
}

TEST(ToolsGrabctl, ScriptSetsThenGetsEveryValueFormOnOneOpenApplet) {
    REQUIRE_APPLET();
    ScratchFolder work;
    grabctl_test::writeFile(work.file("test.hap"), kTestDesign);
    const std::string script =
        "# one applet, several commands\n"
        "get 2000001\n"
        "set 2000001 42\n"
        "get 2000001\n"
        "set 2000002 -5 --type 1\n"
        "get 2000002 --type 1\n"
        "set 2000003 2.5 --type 5\n"
        "get 2000003 --type 5\n"
        "set 2000004 \"two words\" --type 6\n"
        "get 2000004 --type 6\n";
    grabctl_test::writeFile(work.file("script"), script);
    const std::string expected = "7\n42\n-5\n2.5\ntwo words\n";
    // from a file, from standard input with "run -", and from standard input alone
    const std::vector<std::vector<std::string>> commands = {
        {"run", work.file("script")}, {"run", "-"}, {}};
    for (const auto& command : commands) {
        std::vector<std::string> args{"--no-defaults", "--hap", work.file("test.hap"), kApplet};
        args.insert(args.end(), command.begin(), command.end());
        Outcome o = runGrabctl(args, command.empty() || command[1] == "-" ? script : "");
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.out, expected);
    }
}

TEST(ToolsGrabctl, AFailingScriptLineStopsTheScriptWithItsLineAndCode) {
    REQUIRE_APPLET();
    Outcome o = runGrabctl({kApplet, "run", "-"},
                            "get FG_NR_OF_PROCESSES\nset FG_NR_OF_PROCESSES 3\nget 3070\n");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out, "2\n");
    Reported r = reported(o.err, "grabctl: line 2: set FG_NR_OF_PROCESSES=3 on port 0");
    EXPECT_TRUE(r.matched) << o.err;
    EXPECT_EQ(r.code, -12);  // read-only
}

TEST(ToolsGrabctl, InvalidValuesArePrintedWithCodeMeaningAndRequest) {
    REQUIRE_APPLET();
    // refused by the applet: exit code 1 and the applet's code in words
    Outcome unaligned = runGrabctl({kApplet, "set", "FG_WIDTH", "10"});
    EXPECT_EQ(unaligned.exitCode, 1);
    Reported r = reported(unaligned.err, "grabctl: set FG_WIDTH=10 on port 0");
    EXPECT_TRUE(r.matched) << unaligned.err;
    EXPECT_EQ(r.code, -7080);  // widths in multiples of 4
    EXPECT_NE(unaligned.err.find("value not aligned"), std::string::npos) << unaligned.err;

    Outcome unknown = runGrabctl({kApplet, "get", "FG_NO_SUCH_PARAMETER", "--port", "1"});
    EXPECT_EQ(unknown.exitCode, 1);
    r = reported(unknown.err, "grabctl: get FG_NO_SUCH_PARAMETER on port 1");
    EXPECT_TRUE(r.matched) << unknown.err;
    EXPECT_EQ(r.code, -2070);
    EXPECT_NE(unknown.err.find("(no parameter named FG_NO_SUCH_PARAMETER)\n"), std::string::npos)
        << unknown.err;

    // refused before the applet is asked: exit code 2 and the reason
    struct Case {
        std::vector<std::string> command;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"set", "3070", "abc"}, "grabctl: set FG_NR_OF_PROCESSES=abc on port 0: 'abc' is not"},
        {{"set", "3070", "1", "--type", "99"}, "value type code 99 is none of"},
        {{"get", "3070", "--port", "-1"}, "bad port '-1'"},
        {{"get"}, "usage: get NAME|ID"},
        {{"set", "FG_WIDTH"}, "usage: set NAME|ID VALUE"},
        {{"frobnicate"},
         "frobnicate: unknown command (params, get, set, xml, save, load, info, events, run)"},
        {{"params", "--colour"}, "unknown option --colour"},
        {{"get", "3070", "12", "--type", "2"}, "an index is only given for array parameters"},
        {{"set", "2000001", "1.5", "--type", "4"}, "'1.5' is not a 64-bit unsigned integer"},
        {{"set", "2000001", "x", "--type", "4098"}, "give INDEX=VALUE or FIRST:V1,V2,..."},
        {{"get", "2000001", "0:0", "--type", "4096"}, "bad range '0:0'"},
        // an option the command does not take, or an empty file name
        {{"params", "-o", "p.txt"},
         "params: params takes no -o; usage: params [--port N] [--json]"},
        {{"get", "FG_WIDTH", "-o", "w.txt"}, "get: get takes no -o; usage: get NAME|ID"},
        {{"get", "FG_WIDTH", "--json"}, "get: get takes no --json"},
        {{"set", "FG_WIDTH", "64", "--json"}, "set: set takes no --json"},
        {{"load", "camera.mcf", "--port", "1"}, "load: load takes no --port; usage: load FILE.mcf"},
        {{"info", "--type", "2"}, "info: info takes no --type; usage: info"},
        {{"xml", "-o", ""}, "grabctl: xml: -o: empty file name"},
        {{"save", ""}, "grabctl: save: empty file name"},
        {{"load", ""}, "grabctl: load: empty file name"},
        // a described integer takes numbers only, an enumeration its own names and numbers
        {{"set", "FG_HEIGHT", "FG_ON"},
         "set FG_HEIGHT=FG_ON on port 0: 'FG_ON' is not a 32-bit unsigned integer\n"},
        {{"set", "FG_TIMEOUT", "FG_CL_RGB"}, "'FG_CL_RGB' is not a 32-bit unsigned integer\n"},
        {{"set", "FG_LUT_TYPE", "FG_ON"},
         "set FG_LUT_TYPE=FG_ON on port 0: not one of LUT_TYPE_PROCESSING=3, LUT_TYPE_CUSTOM=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.command));
        std::vector<std::string> args{kApplet};
        args.insert(args.end(), c.command.begin(), c.command.end());
        Outcome o = runGrabctl(args);
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    }
}


// The applet answers in its parameter's own form whatever type code is forced: a text of
// hundreds of bytes goes into a number's buffer, and a number would go where a string
// pointer was asked (the number of processes read with 22 crashed the program).
TEST(ToolsGrabctl, ForcedTypeCodesNeverCrashTheProgram) {
    REQUIRE_APPLET();
    ScratchFolder work;
    std::string longPath = work.path() + "/";
    for (int i = 0; i < 300; ++i) longPath += "./";
    longPath += "saved.lut";
    Outcome o = runGrabctl({kApplet},
                           "set FG_LUT_SAVE_FILE \"" + longPath + "\"\n"
                           "get FG_LUT_SAVE_FILE --type 6\n"
                           "get FG_LUT_SAVE_FILE\n");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find(longPath + "\n" + longPath + "\n"), std::string::npos) << o.out;

    // Refused before the applet is asked, wherever grabctl cannot know the parameter is a
    // string: described as another kind, without a description (the number of
    // processes), a direct design id or a register id.
    for (const char* name : {"FG_WIDTH", "FG_LINEPERIODE", "FG_LUT_VALUE", "FG_NR_OF_PROCESSES",
                             "2000001", "1000001"}) {
        for (const char* verb : {"get", "set"}) {
            SCOPED_TRACE(std::string(verb) + " " + name);
            std::vector<std::string> args{kApplet, verb, name, "--type", "22"};
            if (std::string(verb) == "set") args.insert(args.begin() + 3, "1");
            Outcome forced = runGrabctl(args);
            EXPECT_EQ(forced.exitCode, 2);
            EXPECT_NE(forced.err.find("value type code 22 is for string parameters only"),
                      std::string::npos)
                << forced.err;
        }
    }
}

// Every failure is one message on standard error and an exit code by the documented table:
// 1 when something was refused or could not be loaded, written or read, 2 when the command
// line or a value was not understood.
TEST(ToolsGrabctl, EveryFailureExitsByTheTableWithOneMessage) {
    REQUIRE_APPLET();
    ScratchFolder work;
    grabctl_test::writeFile(work.file("settings.txt"), "not a configuration\n");
    // a design the reader refuses on its third line
    grabctl_test::writeFile(work.file("bad.hap"),
                            "vexa-design 1\nname " + kApplet + "\nparam P id=1 type=text\n");
    const auto applets = vexa::facts::applets();
    const auto onePort = std::find_if(applets.begin(), applets.end(),
                                      [](const auto& applet) { return applet.ports == 1; });
    ASSERT_NE(onePort, applets.end());
    const bool devFull = std::filesystem::exists("/dev/full");
    const std::string mcfRule = "(the file name must hold \".mcf\")";
    struct Case {
        std::vector<std::string> args;
        std::string output;  // a file for standard output, or "" to collect it
        int exitCode;
        std::string err;
        std::string input = "";  // standard input
    };
    std::vector<Case> cases = {
        {{kApplet, "run", work.path()}, "", 1,
         "run " + work.path() + ": cannot read the script: Is a directory"},
        {{kApplet, "run", work.file("no-script")}, "", 1,
         "run " + work.file("no-script") + ": cannot read the script: No such file or directory"},
        {{onePort->name, "params", "--port", "1"}, "", 1,
         "params on port 1: no such port; the applet has port 0 only"},
        {{kApplet, "params", "--json", "--port", "2"}, "", 1,
         "params on port 2: no such port; the applet has ports 0 to 1"},
        {{onePort->name, "get", "FG_WIDTH", "--port", "1"}, "", 1,
         "get FG_WIDTH on port 1: no such port; the applet has port 0 only"},
        {{onePort->name, "set", "FG_WIDTH", "64", "--port", "1"}, "", 1,
         "set FG_WIDTH=64 on port 1: no such port; the applet has port 0 only"},
        {{onePort->name, "xml", "--port", "1"}, "", 1,
         "xml on port 1: no such port; the applet has port 0 only"},
        {{kApplet, "save", work.file("settings.txt")}, "", 1,
         "save " + work.file("settings.txt") + ": -5001, " +
             grabctl::errorMeaning(-5001, grabctl::ScanKind::Line) + " " + mcfRule},
        {{kApplet, "load", work.file("settings.txt")}, "", 1,
         "load " + work.file("settings.txt") + ": -2076, " +
             grabctl::errorMeaning(-2076, grabctl::ScanKind::Line) + " " + mcfRule},
        {{"--hap", work.file("bad.hap"), kApplet, "info"}, "", 1,
         "open " + kApplet + ": -100, hardware applet not loaded (design file '" +
             work.file("bad.hap") + "': line 3: "},
        // an element is passed on when it is a 32-bit number, so the applet's range holds
        {{kApplet, "set", "FG_LUT_VALUE", "0=4294967295"}, "", 1,
         "set FG_LUT_VALUE=0=4294967295 on port 0: -6000, "},
        {{kApplet, "set", "FG_LUT_VALUE", "0=-1"}, "", 1,
         "set FG_LUT_VALUE=0=-1 on port 0: -6000, "},
        {{kApplet, "set", "FG_LUT_VALUE", "0=4294967296"}, "", 2,
         "4294967296 is out of range; an element holds 32 bits (-2147483648 to 4294967295)"},
        {{kApplet, "set", "FG_LUT_VALUE", "7:1,-2147483649"}, "", 2, "-2147483649 is out of range"},
        {{kApplet, "set", "FG_LUT_VALUE", "0=1.5"}, "", 2, "'1.5' is not an integer"},
        {{kApplet, "set", "FG_LUT_VALUE", "x=1"}, "", 2, "bad index 'x'"},
    };
    if (devFull) {
        cases.push_back({{kApplet, "xml", "-o", "/dev/full"}, "", 1,
                         "xml on port 0: cannot write /dev/full: No space left on device"});
        cases.push_back({{kApplet, "params"}, "/dev/full", 1,
                         "params: cannot write the standard output: No space left on device"});
        cases.push_back({{kApplet, "run", "-"}, "/dev/full", 1,
                         "line 1: get FG_WIDTH: cannot write the standard output: No space left on "
                         "device",
                         "get FG_WIDTH\n"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Outcome o = runGrabctl(c.args, c.input, c.output);
        EXPECT_EQ(o.exitCode, c.exitCode);
        EXPECT_EQ(o.err.rfind("grabctl: ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("grabctl:", 1), std::string::npos) << "more than one message:\n"
                                                                << o.err;
        EXPECT_EQ(o.err.find("unknown error"), std::string::npos) << o.err;
    }
}

// -2078 and -2079 come from the area-scan trigger's pulse-form generators; grabctl learns
// the applet's kind from its Info query and words them for it.
TEST(ToolsGrabctl, AreaScanGeneratorRefusalsAreToldInTheirOwnWords) {
    REQUIRE_APPLET();
    const std::string area = vexa::facts::appletOfColour("dual_area", "gray").name;
    // at 100 frames a second the period is 10000 us; a width of 20000 us fits at a
    // downscale of 4 only
    const std::string setUp =
        "set FG_TRIGGER_FRAMESPERSECOND 100\n"
        "set FG_TRIGGER_PULSEFORMGEN0_DOWNSCALE 4\n"
        "set FG_TRIGGER_PULSEFORMGEN0_WIDTH 20000\n";
    struct Case {
        std::string line;
        int code;
        std::string meaning;
    };
    const std::vector<Case> cases = {
        {"set FG_TRIGGER_PULSEFORMGEN0_DOWNSCALE 1", -2078,
         "a pulse-form generator no longer fits the frame period"},
        {"set FG_TRIGGER_PULSEFORMGEN0_WIDTH 50000", -2079,
         "frame rate, pulse delay or pulse width does not fit a pulse-form generator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Outcome o = runGrabctl({area}, setUp + c.line + "\n");
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_NE(o.err.find("line 4: "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(": " + std::to_string(c.code) + ", " + c.meaning + "\n"),
                  std::string::npos)
            << o.err;
    }
}

// What the user gives comes back byte for byte: `get` prints the UTF-8 text it was set to,
// so it can be given back to `set`, and the file it names is on disk under that name. The
// applet's own Latin-1 texts (the micro sign of units) are shown as UTF-8.
TEST(ToolsGrabctl, TextsComeBackByteForByte) {
    REQUIRE_APPLET();
    ScratchFolder work;
    const std::string lut = work.file("caf\xc3\xa9.lut");
    const std::string debug = work.file("d\xc3\xa9" "bug \xe2\x82\xac.txt");
    Outcome o = runGrabctl({kApplet}, "set FG_LUT_SAVE_FILE \"" + lut + "\"\n"
                                      "get FG_LUT_SAVE_FILE\n"
                                      "set FG_DEBUGFILE \"" + debug + "\"\n"
                                      "get FG_DEBUGFILE\n"
                                      "get FG_DEBUGFILE --type 6\n");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, lut + "\n" + debug + "\n" + debug + "\n");
    // the LUT is saved when its file is set: under exactly the name given, and only there
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(work.path()))
        files.push_back(entry.path().string());
    EXPECT_EQ(files, std::vector<std::string>{lut});

    Outcome table = runGrabctl({kApplet, "params"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    std::vector<std::string> period;
    for (auto& row : rowsOf(table.out))
        if (row.size() > 1 && row[1] == "FG_LINEPERIODE") period = row;
    ASSERT_FALSE(period.empty()) << table.out;
    EXPECT_EQ(period.back(), "\xc2\xb5s");
}

TEST(ToolsGrabctl, XmlIsWrittenToTheFileGiven) {
    REQUIRE_APPLET();
    ScratchFolder work;
    const std::string file = work.file("port1.xml");
    Outcome o = runGrabctl({kApplet, "xml", "--port", "1", "-o", file});
    if (o.exitCode != 0) {
        // a port without descriptions is refused in words, and no file is left behind
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_TRUE(reported(o.err, "grabctl: xml on port 1").matched) << o.err;
        EXPECT_FALSE(std::filesystem::exists(file));
        return;
    }
    EXPECT_EQ(o.out, "");
    std::string text = grabctl_test::readFile(file);
    EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text.substr(0, 200);
    Outcome stdoutCopy = runGrabctl({kApplet, "xml", "--port", "1"});
    EXPECT_EQ(stdoutCopy.exitCode, 0);
    EXPECT_EQ(stdoutCopy.out.substr(0, text.size()), text);

    Outcome unwritable = runGrabctl({kApplet, "xml", "-o", work.file("no/such/dir/x.xml")});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err.find("xml on port 0: cannot write " + work.file("no/such/dir/x.xml") +
                                  ": No such file or directory"),
              std::string::npos)
        << unwritable.err;
}

TEST(ToolsGrabctl, SavedConfigurationLoadsInASecondProcessWithTheSameValues) {
    REQUIRE_APPLET();
    ScratchFolder work;
    const std::string mcf = work.file("camera.mcf");
    // widths change when the applet can set them; the save and load hold either way
    Outcome saved = runGrabctl({kApplet, "run", "-"},
                                "set FG_WIDTH 2048 --port 1\n");
    bool widthSettable = saved.exitCode == 0;
    saved = runGrabctl({kApplet, "run", "-"},
                        std::string(widthSettable ? "set FG_WIDTH 2048 --port 1\n" : "") +
                            "save " + mcf + "\nparams --json --port 0\nparams --json --port 1\n");
    if (saved.exitCode != 0) {
        EXPECT_TRUE(reported(saved.err, "save " + mcf).matched) << saved.err;
        GTEST_SKIP() << "the applet cannot save yet: " << saved.err;
    }
    Outcome loaded = runGrabctl({kApplet, "run", "-"},
                                 "load " + mcf + "\nparams --json --port 0\nparams --json --port 1\n");
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    EXPECT_EQ(loaded.out, saved.out);
    if (widthSettable) {
        Outcome width = runGrabctl({kApplet, "run", "-"},
                                    "load " + mcf + "\nget FG_WIDTH --port 1\nget FG_WIDTH\n");
        EXPECT_EQ(width.out.substr(0, 5), "2048\n");
    }
}

TEST(ToolsGrabctl, InfoAndEventsDescribeTheApplet) {
    REQUIRE_APPLET();
    Outcome info = runGrabctl({kApplet, "info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(rowOf(info.out, "name:"), (std::vector<std::string>{"name:", kApplet}));
    EXPECT_EQ(rowOf(info.out, "ports:"), (std::vector<std::string>{"ports:", "2"}));
    auto model = rowOf(info.out, "board");
    ASSERT_FALSE(model.empty()) << info.out;
    EXPECT_EQ(model.back(), "30017");
    Outcome events = runGrabctl({kApplet, "events"});
    EXPECT_EQ(events.exitCode, 0) << events.err;
    EXPECT_FALSE(events.out.empty());
}

TEST(ToolsGrabctl, AMissingDesignFileFailsTheOpenInWords) {
    REQUIRE_APPLET();
    Outcome o = runGrabctl({"--hap", "/no/such/design.hap", kApplet, "info"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("grabctl: open " + kApplet + ": -100, hardware applet not loaded"),
              std::string::npos)
        << o.err;
}

// The applet of a family with a colour and a camera interface.
const vexa::facts::AppletFacts& appletOf(const char* family, const char* colour,
                                         const char* interface) {
    auto found = vexa::facts::appletsOf(family, [&](const vexa::facts::AppletFacts& a) {
        return a.is("colour", colour) && a.is("interface", interface);
    });
    if (found.size() != 1) throw std::out_of_range(std::string(family) + " " + colour);
    return *found.front();
}

struct CommandCase {
    std::string applet;
    std::vector<std::string> command;
    int exitCode;
    std::string expected;  // standard output on success, else a part of the message
};

void expectCommands(const std::vector<CommandCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.applet + " " + testing::PrintToString(c.command));
        std::vector<std::string> args{c.applet};
        args.insert(args.end(), c.command.begin(), c.command.end());
        Outcome o = runGrabctl(args);
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
        if (c.exitCode == 0)
            EXPECT_EQ(o.out, c.expected);
        else
            EXPECT_NE(o.err.find(c.expected), std::string::npos) << o.err;
    }
}

// A described parameter is read and written in its own form whatever the type code, so a
// code of another form is refused before the applet is asked; the codes of its form work.
TEST(ToolsGrabctl, ATypeCodeOfAnotherFormThanTheDescribedOneIsRefused) {
    REQUIRE_APPLET();
    const std::string dualArea = vexa::facts::appletOfColour("dual_area", "gray").name;
    const std::string singleArea = appletOf("single_area", "bayer", "cl-full").name;
    const std::string singleLine = appletOf("single_line", "gray", "cl-full").name;
    const std::vector<CommandCase> cases = {
        {kApplet, {"get", "FG_PROCESSING_GAIN", "--type", "2"}, 2,
         "get FG_PROCESSING_GAIN on port 0: value type code 2 does not fit this parameter's "
         "form, double; it takes 5, or leave --type out"},
        {kApplet, {"get", "FG_PROCESSING_GAIN", "--type", "3"}, 2, "double; it takes 5"},
        {kApplet, {"set", "FG_PROCESSING_GAIN", "2", "--type", "2"}, 2, "double; it takes 5"},
        {kApplet, {"get", "FG_PROCESSING_GAIN", "--type", "5"}, 0, "1\n"},
        {dualArea, {"set", "FG_TRIGGER_FRAMESPERSECOND", "100", "--type", "3"}, 2,
         "set FG_TRIGGER_FRAMESPERSECOND=100 on port 0: value type code 3 does not fit"},
        {dualArea, {"set", "FG_TRIGGER_FRAMESPERSECOND", "100", "--type", "5"}, 0, ""},
        {singleArea, {"get", "FG_WIDTH", "--type", "5"}, 2, "uint32; it takes 2,"},
        {singleArea, {"get", "FG_WIDTH", "--type", "1"}, 2, "uint32; it takes 2,"},
        {singleArea, {"get", "FG_WIDTH", "--type", "2"}, 0, "1024\n"},
        {singleLine, {"get", "FG_LUT_TYPE", "--type", "4"}, 2, "enum; it takes 1 or 2,"},
        {singleLine, {"get", "FG_LUT_TYPE", "--type", "1"}, 0, "3 (LUT_TYPE_PROCESSING)\n"},
        {singleLine, {"get", "FG_DEBUGFILE", "--type", "1"}, 2, "string; it takes 6 or 22,"},
        {singleLine, {"get", "FG_LUT_VALUE", "0", "--type", "5"}, 2,
         "int array; it takes 4096 or 4098,"},
        // without a description the code is the only word on the form
        {kApplet, {"get", "FG_NR_OF_PROCESSES", "--type", "4"}, 0, "2\n"},
    };
    expectCommands(cases);
}

// Scripts as people write them: a '#' inside a word, a byte order mark, a quoted word that
// looks like an option, a backslash outside quotes, an enumeration as `get` prints it.
TEST(ToolsGrabctl, ScriptsTakeWordsAsTheyAreWritten) {
    REQUIRE_APPLET();
    ScratchFolder work;
    struct Case {
        std::string script;
        int exitCode;
        std::string expected;  // standard output on success, else a part of the message
    };
    const std::vector<Case> cases = {
        {"set FG_LUT_SAVE_FILE " + work.file("cam#1.lut") + " # saved here\nget FG_LUT_SAVE_FILE\n",
         0, work.file("cam#1.lut") + "\n"},
        {"\xEF\xBB\xBFget FG_NR_OF_PROCESSES\n", 0, "2\n"},
        {"set FG_LUT_SAVE_FILE " + work.file("c\\ d.lut") + "\nget FG_LUT_SAVE_FILE\n", 0,
         work.file("c d.lut") + "\n"},
        // a value, never an option: the applet is asked for a parameter of that name
        {"get \"--port\"\n", 1, "line 1: get --port on port 0: -2070, "},
        {"get \\--json\n", 1, "line 1: get --json on port 0: -2070, "},
        {"set FG_LUT_TYPE \"0 (LUT_TYPE_CUSTOM)\"\nget FG_LUT_TYPE\n", 0,
         "0 (LUT_TYPE_CUSTOM)\n"},
        {"set FG_LUT_TYPE \"3 (LUT_TYPE_CUSTOM)\"\n", 2,
         "line 1: set FG_LUT_TYPE=3 (LUT_TYPE_CUSTOM) on port 0: the number and the name "
         "differ: 3 is LUT_TYPE_PROCESSING"},
        {"set FG_LUT_TYPE \"7 (LUT_TYPE_CUSTOM)\"\n", 2,
         "the number and the name differ: 7 is none of LUT_TYPE_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Outcome o = runGrabctl({kApplet}, c.script);
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
        if (c.exitCode == 0)
            EXPECT_EQ(o.out, c.expected);
        else
            EXPECT_NE(o.err.find(c.expected), std::string::npos) << o.err;
    }
    // the LUT was saved under the names given, '#' and blank included
    EXPECT_TRUE(std::filesystem::exists(work.file("cam#1.lut")));
    EXPECT_TRUE(std::filesystem::exists(work.file("c d.lut")));
}

// Files larger than this cannot be written by the processes started while it lives; a
// write beyond it fails with "File too large" instead of a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// A file is written whole or not at all, through its links and keeping its mode; what is
// no file (the standard output) is written as it is.
TEST(ToolsGrabctl, XmlKeepsTheEarlierFileWhenTheWriteFails) {
    REQUIRE_APPLET();
    ScratchFolder work;
    const std::string file = work.file("port0.xml");
    const std::string link = work.file("link.xml");
    grabctl_test::writeFile(file, "earlier\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    std::filesystem::create_symlink(file, link);
    {
        FileSizeLimit limit(4096);  // the document is larger
        Outcome o = runGrabctl({kApplet, "xml", "-o", link});
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_NE(o.err.find("xml on port 0: cannot write " + link + ": File too large"),
                  std::string::npos)
            << o.err;
    }
    EXPECT_EQ(grabctl_test::readFile(file), "earlier\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.path()),
                            std::filesystem::directory_iterator()),
              2)
        << "a new file was left behind";

    Outcome written = runGrabctl({kApplet, "xml", "-o", link});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    const std::string text = grabctl_test::readFile(file);
    EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text.substr(0, 100);
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    Outcome toStdout = runGrabctl({kApplet, "xml", "-o", "/dev/stdout"});
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, text);
}

// A save or load the applet refuses says what grabctl sees of the path; a design file or
// a library that cannot be used says what it is.
TEST(ToolsGrabctl, FileFailuresSayWhatStandsInTheWay) {
    REQUIRE_APPLET();
    ScratchFolder work;
    std::filesystem::create_directory(work.file("folder.mcf"));
    std::filesystem::create_symlink(work.file("loop.mcf"), work.file("loop.mcf"));
    grabctl_test::writeFile(work.file("locked.mcf"), "[a]\n");
    chmod(work.file("locked.mcf").c_str(), 0);
    // an applet's library without the libraries it needs beside it
    ScratchFolder lonely;
    std::filesystem::copy_file(std::string(VEXA_BUILD_LIB) + "/" + kApplet + ".so",
                               lonely.file(kApplet + ".so"));
    const std::string lonelyLibrary = lonely.file(kApplet + ".so");
    const std::string refusedOpen = "open " + kApplet + ": -100, hardware applet not loaded (";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    std::vector<Case> cases = {
        {{kApplet, "save", work.file("no/camera.mcf")},
         "-5001, " + std::string(grabctl::errorMeaning(-5001, grabctl::ScanKind::Line)) +
             " (the folder " + work.file("no") + " does not exist; configuration file '" +
             work.file("no/camera.mcf") + "' cannot be written: No such file or directory)"},
        {{kApplet, "save", work.file("folder.mcf")},
         "(" + work.file("folder.mcf") + " is a folder, not a regular file; configuration file '" +
             work.file("folder.mcf") + "' cannot be written: Is a directory)"},
        {{kApplet, "load", work.file("missing.mcf")},
         "-2076, " + std::string(grabctl::errorMeaning(-2076, grabctl::ScanKind::Line)) + " (" +
             work.file("missing.mcf") + " does not exist)"},
        {{kApplet, "load", work.file("loop.mcf")}, "(" + work.file("loop.mcf") + " is a link loop)"},
        {{kApplet, "load", "/dev/null"},
         "(the file name must hold \".mcf\"; /dev/null is a character device, not a regular file)"},
        {{"--hap", work.path(), kApplet, "info"},
         refusedOpen + "design file: " + work.path() + " is a folder, not a regular file)"},
        {{"--hap", "/dev/null", kApplet, "info"},
         refusedOpen + "design file: /dev/null is a character device, not a regular file)"},
        {{"--dir", lonely.path(), "applets"},
         "\n  " + lonelyLibrary + ": libbitrun.so: cannot open shared object file"},
        {{"--dir", lonely.path(), kApplet, "info"},
         "cannot load " + lonelyLibrary + ": libbitrun.so: cannot open shared object file"},
    };
    // the system lets a privileged user read any file
    if (geteuid() != 0)
        cases.push_back({{kApplet, "load", work.file("locked.mcf")},
                         "(" + work.file("locked.mcf") + " is not readable: Permission denied)"});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Outcome o = runGrabctl(c.args);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    }
}

// Sets an environment variable for the processes started while it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A direct design parameter is reached by its name, and listed with its id, from the
// description; the alignment a value misses is its parameter's own step; an option
// before the applet is an option too.
TEST(ToolsGrabctl, WhatTheDocsPromiseHolds) {
    REQUIRE_APPLET();
    ScratchFolder work;
    grabctl_test::writeFile(work.file("test.hap"), kTestDesign);
    {
        ScopedVariable direct("VEXA_ENABLE_DPXA", "1");
        Outcome o = runGrabctl({"--no-defaults", "--hap", work.file("test.hap"), kApplet},
                               "get DPXA_Device1_Process0_Test_Count\n"
                               "set DPXA_Device1_Process0_Test_Count 9\n"
                               "get 2000001\n"
                               "params\n");
        ASSERT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.out.substr(0, 4), "7\n9\n");
        auto row = rowOf(o.out, "2000001");
        ASSERT_GE(row.size(), 4u) << o.out;
        EXPECT_EQ(row[1], "DPXA_Device1_Process0_Test_Count");
        EXPECT_EQ(row[3], "9");
        EXPECT_TRUE(rowOf(o.out, "-2070").empty()) << o.out;
    }
    const std::string fullBayer = appletOf("single_area", "bayer", "cl-full").name;
    const std::string aligned = "-7080, value not aligned to the parameter's step (in steps of ";
    const std::vector<CommandCase> cases = {
        {kApplet, {"set", "FG_WIDTH", "1026"}, 1, "set FG_WIDTH=1026 on port 0: " + aligned + "4)"},
        {fullBayer, {"set", "FG_WIDTH", "1028"}, 1, aligned + "8)"},
        {fullBayer, {"set", "FG_XOFFSET", "4"}, 1, "set FG_XOFFSET=4 on port 0: " + aligned + "8)"},
        {kApplet, {"set", "FG_LUT_TYPE", "LUT_TYPE_CUSTOM"}, 0, ""},
        {kApplet, {"set", "FG_LUT_TYPE", "User file"}, 0, ""},
        // without a description, any symbolic name the applet knows
        {"--no-defaults", {"--hap", work.file("test.hap"), kApplet, "set", "2000001", "FG_ON"},
         0, ""},
        {"--bogus", {kApplet, "params"}, 2, "grabctl: usage: unknown option --bogus"},
        {"--no-defaults", {"-x", kApplet, "params"}, 2, "unknown option -x"},
    };
    expectCommands(cases);
}

// The configuration text with the line of `key` in the section that begins with `section`
// replaced by `line`.
std::string withKeyLine(std::string text, const std::string& section, const std::string& key,
                        const std::string& line) {
    const size_t start = text.find("\r\n" + key + "=", text.find(section)) + 2;
    return text.replace(start, text.find("\r\n", start) - start, line);
}

// One applet of each family: the dual ones have two port sections, the area-scan ones read
// their trigger keys right before the trigger's setters.
std::vector<std::string> appletOfEachFamily() {
    return {kApplet, vexa::facts::appletOfColour("dual_area", "gray").name,
            appletOf("single_line", "gray", "cl-base").name,
            appletOf("single_area", "gray", "cl-base").name};
}

// A configuration file of the applet, saved in `work`, whose port A width no sensor has.
std::string fileOfAWideSensor(const std::string& applet, const ScratchFolder& work) {
    const std::string saved = work.file(applet + ".mcf"), wide = work.file(applet + "-wide.mcf");
    EXPECT_EQ(runGrabctl({applet, "save", saved}).exitCode, 0);
    grabctl_test::writeFile(wide, withKeyLine(grabctl_test::readFile(saved), "[Port A]", "FG_WIDTH",
                                              "FG_WIDTH=99999;"));
    return wide;
}

// The lines of a text.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A load that answers 0 still says, one line each, what the applet refused: a width no
// sensor has keeps the value from before the load.
TEST(ToolsGrabctl, ALoadTellsEveryKeyTheAppletRefused) {
    REQUIRE_APPLET();
    ScratchFolder work;
    for (const std::string& applet : appletOfEachFamily()) {
        SCOPED_TRACE(applet);
        const std::string wide = fileOfAWideSensor(applet, work);
        Outcome o = runGrabctl({applet, "run", "-"}, "load " + wide + "\nget FG_WIDTH\n");
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.out, "1024\n");
        const auto lines = linesOf(o.err);
        ASSERT_FALSE(lines.empty());
        for (const auto& line : lines)
            EXPECT_EQ(
                line.rfind("grabctl: line 1: load " + wide + ": warning: configuration key '", 0),
                0u)
                << line;
        EXPECT_NE(o.err.find(": warning: configuration key 'FG_WIDTH' refused on process 0 ("),
                  std::string::npos)
            << o.err;
    }
}

// --log shows the records as the dispatcher writes them, the warnings of a load come as
// well; with the dispatcher's own file named, the records go there.
TEST(ToolsGrabctl, LogRecordsGoWhereTheyAreAskedFor) {
    REQUIRE_APPLET();
    ScratchFolder work;
    const std::string wide = fileOfAWideSensor(kApplet, work);
    const std::string record = "4 vexa.wrapper." + kApplet + " thread-id=";
    const std::string warning = "grabctl: load " + wide + ": warning: configuration key 'FG_WIDTH'";
    struct Case {
        std::vector<std::string> options;
        bool recordsShown;
    };
    for (const Case& c :
         {Case{{}, false}, Case{{"--log", "4"}, true}, Case{{"--log", "5"}, false}}) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {kApplet, "load", wide});
        Outcome o = runGrabctl(args);
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_NE(o.err.find(warning), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find(record) != std::string::npos, c.recordsShown) << o.err;
    }
    const std::string file = work.file("records.txt");
    ScopedVariable toFile("TRACE_FANOUT_HUB_FILE", file.c_str());
    Outcome o = runGrabctl({"--log", "4", kApplet, "load", wide});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.err.find(warning), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(record), std::string::npos) << o.err;
    EXPECT_NE(grabctl_test::readFile(file).find(record), std::string::npos);
}

// A load refused with -5000 names, in the applet's record, the first header key, section
// or key the file lacked: a key the reader does not take for one is lacking too.
TEST(ToolsGrabctl, ALoadThatFailsNamesWhatTheFileLacks) {
    REQUIRE_APPLET();
    ScratchFolder work;
    const std::string rgb = vexa::facts::appletOfColour("dual_line", "rgb").name;
    struct Case {
        std::string applet;
        const char* what;
        std::function<std::string(std::string)> edit;
        std::string lacking;  // empty: only that the file does not match
    };
    const auto keyLine = [](std::string section, std::string key, std::string line) {
        return [=](std::string text) { return withKeyLine(std::move(text), section, key, line); };
    };
    std::vector<Case> cases = {
        {kApplet, "a blank before =", keyLine("[Port A]", "FG_HEIGHT", "FG_HEIGHT =1024;"),
         "key 'FG_HEIGHT' not found in section [Port A]"},
        {kApplet, "an indented key", keyLine("[Port A]", "FG_HEIGHT", "  FG_HEIGHT=1024;"),
         "key 'FG_HEIGHT' not found in section [Port A]"},
        {kApplet, "a commented-out key", keyLine("[Port A]", "FG_HEIGHT", "#FG_HEIGHT=1024;"),
         "key 'FG_HEIGHT' not found in section [Port A]"},
        {kApplet, "a key missing in the second section", keyLine("[Port B]", "FG_HEIGHT", ""),
         "key 'FG_HEIGHT' not found in section [Port B]"},
        {kApplet, "no second section",
         [](std::string text) { return text.erase(text.find("\r\n[Port B]"), 10); },
         "section [Port B] not found"},
        {kApplet, "no maker", keyLine("[Kamerasektion]", "Hersteller", ""),
         "header key 'Hersteller' not found"},
        {kApplet, "another applet's file", keyLine("[Kamerasektion]", "Typ", "Typ='" + rgb + "';"),
         "header key 'Typ' names the applet '" + rgb + "'"},
        {kApplet, "no AktivePort", keyLine("[Kamerasektion]", "AktivePort", ""),
         "header key 'AktivePort' not found"},
        {kApplet, "CR-only line ends",
         [](std::string text) {
             for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at + 1, 1);
             return text;
         },
         ""},
    };
    for (const std::string& applet : appletOfEachFamily()) {
        cases.push_back({applet, "a key of the store pass", keyLine("[Port A]", "FG_HEIGHT", ""),
                         "key 'FG_HEIGHT' not found in section [Port A]"});
        if (applet.find("_area_") != std::string::npos)
            cases.push_back({applet, "a key read at its setter",
                             keyLine("[Port A]", "FG_TRIGGERSTATE", ""),
                             "key 'FG_TRIGGERSTATE' not found in section [Port A]"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.applet + ": " + c.what);
        const std::string saved = work.file(c.applet + ".mcf"), edited = work.file("edited.mcf");
        if (!std::filesystem::exists(saved))
            ASSERT_EQ(runGrabctl({c.applet, "save", saved}).exitCode, 0);
        grabctl_test::writeFile(edited, c.edit(grabctl_test::readFile(saved)));
        Outcome o = runGrabctl({c.applet, "load", edited});
        EXPECT_EQ(o.exitCode, 1);
        const std::string record =
            "grabctl: load " + edited +
            ": warning: configuration file does not match the applet: " + c.lacking;
        EXPECT_NE(o.err.find(record + (c.lacking.empty() ? "" : "\n")), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("grabctl: load " + edited +
                             ": -5000, configuration file does not match "
                             "the applet\n"),
                  std::string::npos)
            << o.err;
    }
}

// A save, a LUT save or a custom LUT load that the path or the disk refused gives the
// system's reason, from the applet's record; in both forms of LUT file.
TEST(ToolsGrabctl, FailedFileWritesAndReadsGiveTheSystemsReason) {
    REQUIRE_APPLET();
    ScratchFolder work;
    const std::string colour = vexa::facts::appletOfColour("dual_area", "rgb").name;
    const std::string missing = work.file("no/such");
    struct Case {
        std::string applet;
        std::string script;
        std::string err;
        bool large = false;  // with a file size limit the file does not fit in
    };
    std::vector<Case> cases = {
        {kApplet, "save " + missing + ".mcf\n",
         "(the folder " + work.file("no") + " does not exist; configuration file '" + missing +
             ".mcf' cannot be written: No such file or directory)\n"},
        {kApplet, "save " + work.file("large.mcf") + "\n",
         "(configuration file '" + work.file("large.mcf") +
             "' cannot be written: File too large)\n",
         true},
    };
    for (const std::string& applet : {kApplet, colour}) {
        cases.push_back(
            {applet, "set FG_LUT_SAVE_FILE " + missing + ".lut\n",
             "-5001, configuration or LUT file cannot be written or parsed (LUT file '" + missing +
                 ".lut' cannot be written: No such file or directory)\n"});
        cases.push_back(
            {applet, "set FG_LUT_SAVE_FILE " + work.file(applet + ".lut") + "\n",
             "(LUT file '" + work.file(applet + ".lut") + "' cannot be written: File too large)\n",
             true});
        cases.push_back(
            {applet,
             "set FG_LUT_TYPE LUT_TYPE_CUSTOM\nset FG_LUT_CUSTOM_FILE " + missing + ".lut\n",
             "line 2: set FG_LUT_CUSTOM_FILE=" + missing + ".lut on port 0: -2076, " +
                 grabctl::errorMeaning(-2076, grabctl::ScanKind::Line) + " (LUT file '" + missing +
                 ".lut' cannot be read: No such file or directory)\n"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.applet + ": " + c.script);
        std::optional<FileSizeLimit> limit;
        if (c.large) limit.emplace(1024);
        Outcome o = runGrabctl({c.applet}, c.script);
        limit.reset();
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    }
}

// A value is shown in messages by its start and its length; NUL in a script word is no
// word at all.
TEST(ToolsGrabctl, MessagesShowLongValuesShortAndRefuseNulBytes) {
    REQUIRE_APPLET();
    const std::string value(2 << 20, 'a');
    Outcome o = runGrabctl({kApplet}, "set FG_LUT_SAVE_FILE " + value + "\n");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("grabctl: line 1: set FG_LUT_SAVE_FILE=" + value.substr(0, 60) +
                         "... (2097152 bytes) on port 0: -6000, "),
              std::string::npos)
        << o.err.substr(0, 500);
    EXPECT_LT(o.err.size(), 400u);

    Outcome nul =
        runGrabctl({kApplet}, "get FG_NR_OF_PROCESSES\nget FG_WI" + std::string(1, '\0') + "DTH\n");
    EXPECT_EQ(nul.exitCode, 2);
    EXPECT_EQ(nul.out, "2\n");
    EXPECT_EQ(nul.err, "grabctl: line 2: command line: a NUL byte in the line\n");
}

// A value refused by a limit that depends on other values says the range the description
// gives for it now; an enumeration's refusal its allowed values.
TEST(ToolsGrabctl, ARefusedValueSaysTheRangeInForce) {
    REQUIRE_APPLET();
    for (const std::string& applet : appletOfEachFamily()) {
        SCOPED_TRACE(applet);
        Outcome o = runGrabctl({applet}, "set FG_XOFFSET 512\nparams\nset FG_WIDTH 99996\n");
        EXPECT_EQ(o.exitCode, 1);
        const auto row = rowOf(o.out, "100");  // FG_WIDTH: id, name, access, value, range...
        ASSERT_GE(row.size(), 5u) << o.out;
        std::string range;
        for (size_t i = 4; i < row.size(); ++i) range += (i > 4 ? " " : "") + row[i];
        EXPECT_NE(o.err.find("line 3: set FG_WIDTH=99996 on port 0: -6000, " +
                             std::string(grabctl::errorMeaning(-6000, grabctl::ScanKind::Line)) +
                             " (range in force: " + range + ")\n"),
                  std::string::npos)
            << o.err;
    }
    Outcome e = runGrabctl({kApplet, "set", "FG_LUT_TYPE", "7"});
    EXPECT_EQ(e.exitCode, 1);
    EXPECT_NE(e.err.find("(allowed: LUT_TYPE_PROCESSING=3, LUT_TYPE_CUSTOM=0)\n"),
              std::string::npos)
        << e.err;
}

// Beside the applets it lists, `applets` names every library of the folder it could not
// load, with the loader's reason.
TEST(ToolsGrabctl, AppletsNamesTheLibrariesItPassesOver) {
    REQUIRE_APPLET();
    ScratchFolder folder;
    std::filesystem::copy_file(std::string(VEXA_BUILD_LIB) + "/" + kApplet + ".so",
                               folder.file(kApplet + ".so"));
    for (const char* needed : {"libbitrun.so", "libvexa_hw.so"})
        std::filesystem::create_symlink(std::string(VEXA_BUILD_LIB) + "/" + needed,
                                        folder.file(needed));
    grabctl_test::writeFile(folder.file("junk.so"), "this is no library");
    Outcome o = runGrabctl({"--dir", folder.path(), "applets"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_FALSE(rowOf(o.out, kApplet).empty()) << o.out;
    EXPECT_EQ(o.err.rfind(
                  "grabctl: applets: warning: passed over:\n  " + folder.file("junk.so") + ": ", 0),
              0u)
        << o.err;
}

}  // namespace
