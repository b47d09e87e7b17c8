// Configuration save and load and the start-up defaults of the dual line-scan and dual
// area-scan applets, driven through the C interface on the simulated host.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "DesignText.h"
#include "LogCapture.h"
#include "ParameterValues.h"
#include "TestFiles.h"

namespace {
using namespace coretest;
namespace fs = std::filesystem;
using vexa::tables::AppletTables;
using vexa::tables::ConfigKey;
using vexa::tables::ConfigRead;
using vexa::tables::ValueForm;
using vexa::facts::AppletFacts;

const std::string kGray = grayApplet().name;
constexpr int kTimeout = 600;
constexpr int kLinePeriod = 96;
constexpr int kPatternOffset = 200356;
constexpr int kImgSelectPeriod = 25110;
constexpr int kImgSelect = 25111;
constexpr int kDebugFile = 900000;
constexpr int kLutCustomFile = 300000;
constexpr int kOutputEventSelect = 300242;
constexpr int kLineTriggerDelay = 8900;
constexpr int kImgTriggerDebouncing = 110064;
constexpr int kProcessingGain = 300002;
constexpr int kSimulatorHeight = 200322;

std::string upperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Replaces the line of `key` in the section that begins with `section`; an empty
// replacement removes the line.
std::string replaceKey(std::string text, const std::string& section, const std::string& key,
                       const std::string& line) {
    const size_t from = text.find(section);
    const size_t at = text.find("\r\n" + key + "=", from);
    if (from == std::string::npos || at == std::string::npos) return text;
    const size_t end = text.find("\r\n", at + 2);
    return text.replace(at, end - at, line.empty() ? "" : "\r\n" + line);
}

double getDouble(AppletApi& api, Grabber& g, int id, int port) { return readAs(api, g.handle(), id, port, 5, 0, -1.0); }

int32_t getInt(AppletApi& api, Grabber& g, int id, int port) { return readAs<int32_t>(api, g.handle(), id, port, 2, 0, -1); }

// The last key of the list that the load reads with the mark `read` (any read mark when
// null); null when there is none.
const ConfigKey* lastKeyRead(const AppletTables& tables, const ConfigRead* read = nullptr) {
    const ConfigKey* last = nullptr;
    for (const ConfigKey& key : tables.configKeys)
        if (key.read != ConfigRead::NotRead && (read == nullptr || key.read == *read)) last = &key;
    return last;
}

// Every applet that saves configuration keys, of those that `keep`; a family joins the
// tests below with its key list.
template <typename Keep>
std::vector<const AppletFacts*> appletsWithKeys(Keep keep) {
    std::vector<const AppletFacts*> out;
    for (const AppletFacts& a : vexa::facts::applets())
        if (!a.tables().configKeys.empty() && keep(a)) out.push_back(&a);
    return out;
}
std::vector<const AppletFacts*> appletsWithKeys() {
    return appletsWithKeys([](const AppletFacts&) { return true; });
}
// The applets of the area-scan families.
bool isArea(const AppletFacts& a) {
    const vexa::facts::Fact* f = a.find("areaScan");
    return f != nullptr && !f->isText && f->number == 1;
}

// The section line of a port's keys.
std::string section(int port) { return std::string("[Port ") + static_cast<char>('A' + port) + "]"; }

// A double as the file holds it (12 significant digits).
std::string inFile(double value) {
    char text[32] = {};
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 12).ptr);
}

// Walks from `start`, a value the setter accepts, towards `far` to the last value it
// accepts (`set` answers the setter's result); doubles step by their neighbours, integers
// by one.
template <typename Set>
double lastAccepted(double start, double far, bool real, Set set) {
    const auto next = [&](double a, double b) { return real ? std::nextafter(a, b) : a + (b > a ? 1 : -1); };
    double accepted = start, refused = far;
    if (set(refused) == 0) return refused;
    while (next(accepted, refused) != refused) {
        double m = real ? accepted / 2 + refused / 2 : std::floor(accepted / 2 + refused / 2);
        if (m == accepted || m == refused) m = next(accepted, refused);
        (set(m) == 0 ? accepted : refused) = m;
    }
    return accepted;
}

class ConfigFixture {
protected:
    void prepare() {
        prepareStandIns();
        if (::testing::Test::HasFatalFailure()) return;
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id keeps runs of other build folders at the same time apart.
        dir = fs::path(::testing::TempDir()) /
              ("config_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void cleanUp() {
        if (!dir.empty()) fs::remove_all(dir);
    }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

class ConfigGray : public ::testing::Test, protected ConfigFixture {
protected:
    void SetUp() override { prepare(); }
    void TearDown() override { cleanUp(); }
    AppletApi api{appletPath(kGray)};
};

class ConfigEveryApplet : public ::testing::TestWithParam<const AppletFacts*>, protected ConfigFixture {
protected:
    void SetUp() override { prepare(); }
    void TearDown() override { cleanUp(); }
};

// --- save ----------------------------------------------------------------------------------

TEST_P(ConfigEveryApplet, SaveWritesHeaderIdentityAndEachPortSectionInKeyOrder) {
    const std::string applet = GetParam()->name;
    AppletApi api{appletPath(applet)};
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    const std::string path = file("cam.mcf");
    ASSERT_EQ(api.Fg_saveConfig(g.handle(), path.c_str()), 0);
    EXPECT_EQ(g.lastError(), 0);

    const std::string text = readFile(path);
    ASSERT_TRUE(text.ends_with(";\r\n"));
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(pos, end - pos));
        ASSERT_EQ(lines.back().find('\n'), std::string::npos) << "a lone LF";
        pos = end + 2;
    }
    const std::string version = GetParam()->text("configVersion");
    const std::vector<std::string> head = {"[Kamerasektion]", "", "ConfigFileVersion=2.0;",
                                           "Hersteller='Korvanne';", "Typ='" + applet + "';",
                                           "Version='" + version + "';", "LoadAppletId=0;",
                                           "AktivePort=0;", "", "[Port A]"};
    ASSERT_GT(lines.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);

    // One section per port, each after an empty line: key lines in list order. Every key
    // the load reads is there; a key written for information only is left out when its
    // value cannot be had.
    std::vector<std::vector<std::string>> sections(1);
    for (auto line = lines.begin() + head.size(); line != lines.end(); ++line) {
        if (line->starts_with("[Port ")) {
            ASSERT_EQ(*(line - 1), "");
            ASSERT_EQ(*line, section(static_cast<int>(sections.size())));
            sections.back().pop_back();
            sections.emplace_back();
        } else {
            sections.back().push_back(*line);
        }
    }
    ASSERT_EQ(sections.size(), static_cast<size_t>(GetParam()->ports));
    for (const auto& lines : sections) {
        std::vector<std::string> names;
        for (const std::string& line : lines) names.push_back(line.substr(0, line.find('=')));
        size_t next = 0;
        for (const ConfigKey& key : GetParam()->tables().configKeys) {
            if (next < names.size() && names[next] == key.name) {
                const std::string& line = lines[next];
                EXPECT_TRUE(line.ends_with(";")) << line;
                if (key.form == ValueForm::Text) {
                    EXPECT_TRUE(line.ends_with("';")) << line;
                }
                ++next;
            } else {
                EXPECT_EQ(key.read, ConfigRead::NotRead) << key.name << " missing";
            }
        }
        EXPECT_EQ(next, names.size()) << "keys out of order or unknown";
    }
}

TEST_P(ConfigEveryApplet, FreshObjectLoadingTheFileAnswersLikeTheSaver) {
    const std::string applet = GetParam()->name;
    AppletApi api{appletPath(applet)};
    Grabber saver(api, 0);
    ASSERT_TRUE(saver.open());
    // Move a few values away from the defaults where the setters take them (the line
    // period where the applet has one).
    const int32_t timeouts[] = {1234, 4321};
    for (int port = 0; port < GetParam()->ports; ++port) {
        api.Fg_setParameterWithType(saver.handle(), kTimeout, &timeouts[port], port, 2);
        const int32_t offset = 17 + port;
        api.Fg_setParameterWithType(saver.handle(), kPatternOffset, &offset, port, 2);
        const double period = 300.5 + port;
        if (GetParam()->tables().findDispatch(kLinePeriod) != nullptr)
            api.Fg_setParameterWithType(saver.handle(), kLinePeriod, &period, port, 5);
    }
    const std::string path = file("round.mcf");
    ASSERT_EQ(api.Fg_saveConfig(saver.handle(), path.c_str()), 0);

    Grabber loader(api, 1);
    ASSERT_TRUE(loader.open());
    ASSERT_EQ(api.Fg_loadConfig(loader.handle(), path.c_str()), 0);
    EXPECT_EQ(loader.lastError(), 0);
    for (int port = 0; port < GetParam()->ports; ++port) {
        for (const ConfigKey& key : GetParam()->tables().configKeys) {
            if (key.read == ConfigRead::NotRead) continue;
            EXPECT_EQ(getKey(api, loader, key.id, key.form, port),
                      getKey(api, saver, key.id, key.form, port))
                << key.name << " port " << port;
        }
    }
}

// The store pass runs before the apply pass: the period's setter, which needs the image
// select below the period, meets the file's select although that key comes after it.
TEST_P(ConfigEveryApplet, EverySetterOfTheLoadMeetsTheFilesStoredValues) {
    AppletApi api{appletPath(GetParam()->name)};
    Grabber saver(api, 0), loader(api, 0);
    ASSERT_TRUE(saver.open() && loader.open());
    for (int port = 0; port < GetParam()->ports; ++port) {
        const int32_t period = 10, select = 7, widePeriod = 256, wideSelect = 200;
        ASSERT_EQ(api.Fg_setParameterWithType(saver.handle(), kImgSelectPeriod, &period, port, 2), 0);
        ASSERT_EQ(api.Fg_setParameterWithType(saver.handle(), kImgSelect, &select, port, 2), 0);
        ASSERT_EQ(api.Fg_setParameterWithType(loader.handle(), kImgSelectPeriod, &widePeriod, port, 2), 0);
        ASSERT_EQ(api.Fg_setParameterWithType(loader.handle(), kImgSelect, &wideSelect, port, 2), 0);
    }
    ASSERT_EQ(api.Fg_saveConfig(saver.handle(), file("s.mcf").c_str()), 0);
    ASSERT_EQ(api.Fg_loadConfig(loader.handle(), file("s.mcf").c_str()), 0);
    for (int port = 0; port < GetParam()->ports; ++port) {
        EXPECT_EQ(getInt(api, loader, kImgSelectPeriod, port), 10);
        EXPECT_EQ(getInt(api, loader, kImgSelect, port), 7);
    }
}

// The keys a save writes for information only change nothing when a file gives them other
// values: saving after such a load writes the file saved before it.
TEST_P(ConfigEveryApplet, KeysWrittenOnlyAreInertWhenLoaded) {
    AppletApi api{appletPath(GetParam()->name)};
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("before.mcf").c_str()), 0);
    const std::string before = readFile(file("before.mcf"));
    std::string edited = before;
    int edits = 0;
    for (const ConfigKey& key : GetParam()->tables().configKeys) {
        if (key.read != ConfigRead::NotRead) continue;
        for (int port = 0; port < GetParam()->ports; ++port) {
            const std::string line = std::string(key.name) + "=7;";
            const std::string next = replaceKey(edited, section(port), key.name, line);
            edits += next != edited;
            edited = next;
        }
    }
    ASSERT_GT(edits, 0);
    writeFile(file("edited.mcf"), edited);
    ASSERT_EQ(api.Fg_loadConfig(g.handle(), file("edited.mcf").c_str()), 0);
    ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("after.mcf").c_str()), 0);
    EXPECT_EQ(readFile(file("after.mcf")), before);
}

// A text that the save could not write back whole is refused when set (-6000), so that no
// file is saved with it cut: the debug file name lives in the design, whose texts hold 255
// characters; the other texts are handed back up to the applet's text buffer.
TEST_P(ConfigEveryApplet, TextKeysTheSaveCannotWriteBackWholeAreRefused) {
    AppletApi api{appletPath(GetParam()->name)};
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    const struct {
        int id;
        size_t longest;
    } texts[] = {{kDebugFile, VEXA_HOST_TEXT_CAPACITY - 1}, {kLutCustomFile, 655360}};
    for (const auto& t : texts) {
        ASSERT_NE(GetParam()->tables().findDispatch(t.id), nullptr) << t.id;
        for (int port = 0; port < GetParam()->ports; ++port) {
            SCOPED_TRACE(std::to_string(t.id) + " port " + std::to_string(port));
            const std::string longest(t.longest, static_cast<char>('a' + port));
            const std::string tooLong = longest + "z";
            EXPECT_EQ(api.Fg_setParameterWithType(g.handle(), t.id, tooLong.c_str(), port, 6), -6000);
            EXPECT_EQ(getKey(api, g, t.id, ValueForm::Text, port).value, "");
            EXPECT_EQ(api.Fg_setParameterWithType(g.handle(), t.id, longest.c_str(), port, 6), 0);
            const std::string got = getKey(api, g, t.id, ValueForm::Text, port).value;
            EXPECT_TRUE(got == longest) << "read back " << got.size() << " characters";
        }
    }
    // Saved and loaded whole.
    ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("long.mcf").c_str()), 0);
    Grabber loader(api, 0);
    ASSERT_TRUE(loader.open());
    ASSERT_EQ(api.Fg_loadConfig(loader.handle(), file("long.mcf").c_str()), 0);
    for (const auto& t : texts)
        for (int port = 0; port < GetParam()->ports; ++port) {
            const std::string got = getKey(api, loader, t.id, ValueForm::Text, port).value;
            EXPECT_TRUE(got == std::string(t.longest, static_cast<char>('a' + port)))
                << t.id << " port " << port << " loaded " << got.size() << " characters";
        }
}

INSTANTIATE_TEST_SUITE_P(Config, ConfigEveryApplet, ::testing::ValuesIn(appletsWithKeys()), vexa::facts::AppletName());

// Values that only the store pass reads reach no setter that checks them, while later
// computations divide by them or raise to them: one outside the range its parameter is
// described with keeps the value from before the load (logged); one inside is taken.
TEST_P(ConfigEveryApplet, StoredOnlyValuesOutsideTheirRangeKeepTheirValues) {
    LogCapture log;
    AppletApi api{appletPath(GetParam()->name)};
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("s.mcf").c_str()), 0);
    const struct {
        const char* key;
        std::string value;
    } outside[] = {
        {"FG_CAMERASIMULATOR_WIDTH", "0"},         {"FG_CAMERASIMULATOR_HEIGHT", "-1"},
        {"FG_CAMERASIMULATOR_LINE_GAP", "65537"},  {"FG_CAMERASIMULATOR_FRAME_GAP", "4294967296"},
        {"FG_CAMERASIMULATOR_LINERATE", "0"},      {"FG_CAMERASIMULATOR_FRAMERATE", "-5"},
        {"FG_CAMERASIMULATOR_PIXEL_FREQUENCY", "4000.5"},
        {"FG_PROCESSING_GAMMA", "1e9"},            {"FG_PROCESSING_OFFSET", "-2"},
        {"FG_PROCESSING_GAIN", "-0.5"},            {"FG_PROCESSING_INVERT", "7"},
        {"FG_LUT_CUSTOM_FILE", "'" + std::string(655361, 'x') + "'"},  // beyond the applet's text buffer
    };
    std::string text = readFile(file("s.mcf"));
    std::set<std::string> stored;
    for (const ConfigKey& key : GetParam()->tables().configKeys)
        if (key.read == ConfigRead::Stored) stored.insert(key.name);
    for (const auto& o : outside) {
        ASSERT_TRUE(stored.count(o.key)) << o.key << " is not stored only";
        text = replaceKey(text, "[Port A]", o.key, std::string(o.key) + "=" + o.value + ";");
    }
    // A value inside its range on the other ports is taken.
    for (int port = 1; port < GetParam()->ports; ++port)
        text = replaceKey(text, section(port), "FG_PROCESSING_GAIN", "FG_PROCESSING_GAIN=2.5;");
    writeFile(file("outside.mcf"), text);

    std::vector<std::map<std::string, Answer>> before;
    for (int port = 0; port < GetParam()->ports; ++port) before.push_back(getterAnswers(api, g, GetParam()->tables(), port));
    log.clear();
    EXPECT_EQ(api.Fg_loadConfig(g.handle(), file("outside.mcf").c_str()), 0);
    for (int port = 1; port < GetParam()->ports; ++port) before[port]["FG_PROCESSING_GAIN"] = {0, "2.5"};
    for (int port = 0; port < GetParam()->ports; ++port) {
        for (const auto& [name, answer] : getterAnswers(api, g, GetParam()->tables(), port))
            EXPECT_EQ(answer, before[port].at(name)) << name << " port " << port;
    }
    if (log.available()) {
        for (const auto& o : outside) {
            bool logged = false;
            for (const auto& r : log.records())
                logged |= r.level == 4 &&
                          r.text.starts_with(std::string("configuration key '") + o.key + "' refused on process 0 (-6000)");
            EXPECT_TRUE(logged) << o.key;
        }
    }
}

// The simulator rates a file holds are the getters' answers, also those a select mode
// derives, beyond what the rates' setters take: the highest line and frame rate (the
// fastest pixel frequency over one line of one pixel) and the lowest frame rate (a line rate
// of 0.1 over the longest frame) load into a fresh object with no key refused. A rate beyond
// those, which no sets give, is refused and keeps the value from before the load (logged).
TEST_P(ConfigEveryApplet, SimulatorRatesBeyondEveryReadingAreRefused) {
    using Setup = std::vector<std::pair<int, double>>;
    constexpr int kMode = 200328, kWidth = 30102, kHeight = 200322, kFrameGap = 200325, kPixelFrequency = 30106;
    constexpr int kLineRate = 200329, kFrameRate = 200352;
    const struct {
        Setup setup;
        int key;
        double beyond;  // the factor that takes the reading beyond every one
    } cases[] = {
        {{{kMode, 0}, {kPixelFrequency, 4000}, {kHeight, 1}, {kWidth, 1}}, kLineRate, 1 + 1e-6},
        {{{kMode, 0}, {kPixelFrequency, 4000}, {kHeight, 1}, {kWidth, 1}}, kFrameRate, 1 + 1e-6},
        {{{kMode, 1}, {kHeight, 1}, {kFrameGap, 65535}, {kLineRate, 0.1}}, kFrameRate, 1 - 1e-6},
        {{{kMode, 1}, {kLineRate, 0.1}}, kLineRate, 1 - 1e-6},
    };
    LogCapture log;
    AppletApi api{appletPath(GetParam()->name)};
    const AppletTables& tables = GetParam()->tables();
    const auto keyOf = [&](int id) {
        return *std::find_if(tables.configKeys.begin(), tables.configKeys.end(), [&](const ConfigKey& k) { return k.id == id; });
    };
    const auto refusals = [&] {
        std::vector<std::string> out;
        for (const auto& r : log.records())
            if (r.text.find("refused") != std::string::npos) out.push_back(r.text);
        return out;
    };
    for (int port = 0; port < GetParam()->ports; ++port)
        for (const auto& c : cases) {
            const ConfigKey key = keyOf(c.key);
            SCOPED_TRACE(testing::Message() << key.name << " port " << port);
            Grabber saver(api, 0);
            ASSERT_TRUE(saver.open());
            for (const auto& [id, value] : c.setup) {
                const auto i = static_cast<std::int32_t>(value);
                const bool real = id == kPixelFrequency || id == kLineRate;
                ASSERT_EQ(real ? api.Fg_setParameterWithType(saver.handle(), id, &value, port, 5)
                               : api.Fg_setParameterWithType(saver.handle(), id, &i, port, 2),
                          0)
                    << id;
            }
            const double reading = getDouble(api, saver, c.key, port);
            ASSERT_EQ(api.Fg_saveConfig(saver.handle(), file("reading.mcf").c_str()), 0);
            Grabber loader(api, 0);
            ASSERT_TRUE(loader.open());
            log.clear();
            EXPECT_EQ(api.Fg_loadConfig(loader.handle(), file("reading.mcf").c_str()), 0);
            EXPECT_EQ(inFile(getDouble(api, loader, c.key, port)), inFile(reading));
            EXPECT_EQ(refusals(), std::vector<std::string>{});

            std::ostringstream line;
            line << std::setprecision(17) << key.name << "=" << reading * c.beyond << ";";
            writeFile(file("beyond.mcf"),
                      replaceKey(readFile(file("reading.mcf")), section(port), key.name, line.str()));
            log.clear();
            EXPECT_EQ(api.Fg_loadConfig(saver.handle(), file("beyond.mcf").c_str()), 0);
            EXPECT_EQ(getDouble(api, saver, c.key, port), reading);
            if (log.available())
                EXPECT_EQ(refusals(), std::vector<std::string>{std::string("configuration key '") + key.name +
                                                               "' refused on process " + std::to_string(port) +
                                                               " (-6000): the value from before the load is kept!"});
        }
}

// A load whose select mode is refused (a line and its gap beyond the span in the
// pixel-frequency mode, or a mode outside the list) leaves the simulator as it was: every
// getter answers as before the load, the refusal is logged, and a later switch to the
// pixel-frequency mode brings the sizes in effect before the load, not the file's.
TEST_P(ConfigEveryApplet, RefusedSelectModeLeavesTheSimulatorInEffect) {
    const std::vector<std::vector<std::pair<const char*, const char*>>> edits = {
        {{"FG_CAMERASIMULATOR_SELECT_MODE", "0"}, {"FG_CAMERASIMULATOR_WIDTH", "65535"},
         {"FG_CAMERASIMULATOR_LINE_GAP", "300"}, {"FG_CAMERASIMULATOR_HEIGHT", "2048"}},
        {{"FG_CAMERASIMULATOR_SELECT_MODE", "7"}, {"FG_CAMERASIMULATOR_HEIGHT", "2048"},
         {"FG_CAMERASIMULATOR_FRAME_GAP", "300"}},
    };
    constexpr int kMode = 200328, kLineGap = 30105, kHeight = 200322, kFrameGap = 200325;
    LogCapture log;
    AppletApi api{appletPath(GetParam()->name)};
    const AppletTables& tables = GetParam()->tables();
    for (int port = 0; port < GetParam()->ports; ++port)
        for (const auto& edit : edits) {
            SCOPED_TRACE(testing::Message() << "select mode " << edit.front().second << " port " << port);
            Grabber g(api, 0);
            ASSERT_TRUE(g.open());
            ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("s.mcf").c_str()), 0);
            std::string text = readFile(file("s.mcf"));
            for (const auto& [key, value] : edit)
                text = replaceKey(text, section(port), key, std::string(key) + "=" + value + ";");
            writeFile(file("refused.mcf"), text);
            const auto before = getterAnswers(api, g, tables, port);
            log.clear();
            EXPECT_EQ(api.Fg_loadConfig(g.handle(), file("refused.mcf").c_str()), 0);
            EXPECT_EQ(getterAnswers(api, g, tables, port), before);
            if (log.available())
                EXPECT_TRUE(log.contains(4, "configuration key 'FG_CAMERASIMULATOR_SELECT_MODE' refused on process " +
                                                std::to_string(port) + " (-6000): the value from before the load is kept!"));
            const std::int32_t pixelFrequencyMode = 0;
            ASSERT_EQ(api.Fg_setParameterWithType(g.handle(), kMode, &pixelFrequencyMode, port, 2), 0);
            EXPECT_EQ(getInt(api, g, kLineGap, port), 0);
            EXPECT_EQ(getInt(api, g, kHeight, port), 1024);
            EXPECT_EQ(getInt(api, g, kFrameGap, port), 0);
        }
}

// What a set of a value that only the store pass reads accepts, a save and a fresh object's
// load bring back (a double to the 12 digits the file holds): at each end of what the
// setter accepts (a limit that depends on other values where they leave it widest) and
// inside. A value just beyond an end as the file holds it, which the setter refuses too,
// keeps the value from before the load (logged); but for the simulator rates, which the file
// also carries as a select mode derives them, beyond what their setters take (the round-trip
// test loads those, and edits rates beyond every one a set gives).
TEST_P(ConfigEveryApplet, StoredOnlyValuesAcceptedBySettersComeBack) {
    using Setup = std::vector<std::pair<const char*, double>>;
    // Each end lies between a value the setter accepts and one it refuses, in the state that
    // `setup` sets: the test walks to the last accepted value.
    struct Bracket {
        double accepted, refused;
    };
    struct Case {
        const char* key;
        Setup setup;
        Bracket low, high;
        std::vector<double> inside;  // those between the ends
        Setup highSetup = {};        // the high end's state, where it differs from `setup`
        bool derived = false;        // a select mode derives it too: loaded beyond the ends
    };
    const Setup mode0 = {{"FG_CAMERASIMULATOR_SELECT_MODE", 0}};
    // Mode 0 at 5 MHz, where a line of one pixel keeps the line rate within its 10 MHz, and
    // back at the start frequency of 40 MHz for the widest lines.
    const auto atFrequency = [](double megahertz) {
        return Setup{{"FG_CAMERASIMULATOR_SELECT_MODE", 0},
                     {"FG_CAMERASIMULATOR_WIDTH", 1000},
                     {"FG_CAMERASIMULATOR_PIXEL_FREQUENCY", megahertz}};
    };
    // A simulator line of the frame-rate mode: one granule and one clock's pixels, and so
    // many whole granules that its line rate (pixels per clock over the line's clocks of
    // 8 ns) keeps within 10 MHz.
    const auto constant = [&](const char* name) {
        const auto* c = GetParam()->accessRows().findConstant(name);
        return c == nullptr ? 1.0 : static_cast<double>(c->value.integer);
    };
    const double granule = constant("simulatorWidthGranule");
    const double pixelsPerClock = constant("pixelFrequencyFactor");
    double narrowestFrameRateLine = std::ceil((granule + pixelsPerClock) / granule) * granule;
    while (pixelsPerClock / (narrowestFrameRateLine * 8e-9) > 1e7) narrowestFrameRateLine += granule;
    const Case cases[] = {
        {"FG_CAMERASIMULATOR_WIDTH", atFrequency(5), {1, 0}, {1000, 65537}, {1000}, atFrequency(40)},
        {"FG_CAMERASIMULATOR_LINE_GAP",
         {{"FG_CAMERASIMULATOR_SELECT_MODE", 0}, {"FG_CAMERASIMULATOR_PIXEL_FREQUENCY", 5},
          {"FG_CAMERASIMULATOR_WIDTH", 1}, {"FG_CAMERASIMULATOR_HEIGHT", 1}},
         {0, -1}, {0, 65536}, {100}},
        // the lines of a frame over a line of 1024 pixels, whose frame rate keeps above its least
        {"FG_CAMERASIMULATOR_HEIGHT", {{"FG_CAMERASIMULATOR_SELECT_MODE", 0}, {"FG_CAMERASIMULATOR_WIDTH", 1024}},
         {1, 0}, {1, 65537}, {1000}},
        {"FG_CAMERASIMULATOR_FRAME_GAP",
         {{"FG_CAMERASIMULATOR_SELECT_MODE", 0}, {"FG_CAMERASIMULATOR_WIDTH", 1024}, {"FG_CAMERASIMULATOR_HEIGHT", 1}},
         {0, -1}, {0, 65536}, {100}},
        // the least frequency over the smallest frame, the highest over the start frame (a
        // smaller one would take the line rate beyond its highest)
        {"FG_CAMERASIMULATOR_PIXEL_FREQUENCY",
         {{"FG_CAMERASIMULATOR_SELECT_MODE", 0}, {"FG_CAMERASIMULATOR_PIXEL_FREQUENCY", 5},
          {"FG_CAMERASIMULATOR_WIDTH", 1}, {"FG_CAMERASIMULATOR_HEIGHT", 1}},
         {5, 0}, {10, 5000}, {2},
         {{"FG_CAMERASIMULATOR_SELECT_MODE", 0}, {"FG_CAMERASIMULATOR_PIXEL_FREQUENCY", 5},
          {"FG_CAMERASIMULATOR_WIDTH", 1024}, {"FG_CAMERASIMULATOR_HEIGHT", 1024}}},
        // the smallest frame, set where no rate narrows it: the line rate's of one granule (one
        // line at the low end, two at the high end), the frame rate's of one line of a width
        // whose line rate keeps within 10 MHz
        // (the line rate set before the switch, which takes the line rate requested last)
        {"FG_CAMERASIMULATOR_LINERATE",
         {{"FG_CAMERASIMULATOR_SELECT_MODE", 0}, {"FG_CAMERASIMULATOR_PIXEL_FREQUENCY", 5},
          {"FG_CAMERASIMULATOR_WIDTH", 1}, {"FG_CAMERASIMULATOR_HEIGHT", 1},
          {"FG_CAMERASIMULATOR_LINERATE", 5000}, {"FG_CAMERASIMULATOR_SELECT_MODE", 1}},
         {1, 0}, {1, 1e12}, {5000},
         {{"FG_CAMERASIMULATOR_SELECT_MODE", 0}, {"FG_CAMERASIMULATOR_PIXEL_FREQUENCY", 5},
          {"FG_CAMERASIMULATOR_WIDTH", 1}, {"FG_CAMERASIMULATOR_HEIGHT", 2},
          {"FG_CAMERASIMULATOR_LINERATE", 5000}, {"FG_CAMERASIMULATOR_SELECT_MODE", 1}},
         true},
        {"FG_CAMERASIMULATOR_FRAMERATE",
         {{"FG_CAMERASIMULATOR_SELECT_MODE", 0}, {"FG_CAMERASIMULATOR_WIDTH", narrowestFrameRateLine},
          {"FG_CAMERASIMULATOR_HEIGHT", 1}, {"FG_CAMERASIMULATOR_SELECT_MODE", 2}},
         {1, 0}, {1, 1e12}, {50}, {}, true},
        {"FG_PROCESSING_GAIN", {}, {1, -1}, {1, 1e6}, {2000, 200}},
        {"FG_PROCESSING_GAMMA", {}, {1, -1e6}, {1, 1e6}, {2.2}},
        {"FG_PROCESSING_OFFSET", {}, {0, -2}, {0, 2}, {0.5}},
        {"FG_PROCESSING_INVERT", {}, {0, -1}, {0, 2}, {}},
    };
    // The text key's bound (what the getters hand back) is the subject of the test of texts
    // the save cannot write back whole.
    const std::set<std::string> elsewhere = {"FG_LUT_CUSTOM_FILE"};
    const AppletTables& tables = GetParam()->tables();
    std::set<std::string> covered = elsewhere;
    for (const Case& c : cases) covered.insert(c.key);
    for (const ConfigKey& key : tables.configKeys)
        if (key.read == ConfigRead::Stored) {
            EXPECT_TRUE(covered.count(key.name)) << key.name << " has no case";
        }

    LogCapture log;
    AppletApi api{appletPath(GetParam()->name)};
    const auto idOf = [&](const char* name) {
        const auto* entry = tables.findCatalogue(name);
        EXPECT_NE(entry, nullptr) << name;
        return entry == nullptr ? 0 : entry->id;
    };
    const auto set = [&](Grabber& g, const ConfigKey& key, double value, int port) {
        if (key.form == ValueForm::Double) return api.Fg_setParameterWithType(g.handle(), key.id, &value, port, 5);
        const auto i = static_cast<int32_t>(value);
        return api.Fg_setParameterWithType(g.handle(), key.id, &i, port, 2);
    };
    const auto get = [&](Grabber& g, const ConfigKey& key, int port) {
        return key.form == ValueForm::Double ? getDouble(api, g, key.id, port) : getInt(api, g, key.id, port);
    };
    // Integers step by one; doubles by their neighbours, so an end is a value the setter
    // accepts and the next one beyond it a value it refuses.
    const auto between = [](const ConfigKey& key, double a, double b) {
        if (key.form != ValueForm::Double) return std::floor((a + b) / 2);
        double m = a / 2 + b / 2;
        return m == a || m == b ? std::nextafter(a, b) : m;
    };
    const auto next = [](const ConfigKey& key, double a, double b) {
        return key.form == ValueForm::Double ? std::nextafter(a, b) : a + (b > a ? 1 : -1);
    };
    // The next value beyond a double that the file holds apart.
    const auto beyond = [&](const ConfigKey& key, double value, double direction) {
        if (key.form != ValueForm::Double) return value + direction;
        return value + direction * (value == 0 ? 1e-11 : std::fabs(value) * 1e-11);
    };
    const auto same = [&](const ConfigKey& key, double a, double b) {
        return key.form == ValueForm::Double ? inFile(a) == inFile(b) : a == b;
    };

    for (int port = 0; port < GetParam()->ports; ++port) {
        for (const Case& c : cases) {
            const auto keyIt = std::find_if(tables.configKeys.begin(), tables.configKeys.end(),
                                             [&](const ConfigKey& k) { return c.key == std::string(k.name); });
            if (keyIt == tables.configKeys.end()) continue;
            const ConfigKey& key = *keyIt;
            SCOPED_TRACE(testing::Message() << key.name << " port " << port);
            Grabber saver(api, 0);
            ASSERT_TRUE(saver.open());
            const auto prepare = [&](bool high = false) {
                for (const auto& [name, value] : high && !c.highSetup.empty() ? c.highSetup : c.setup) {
                    const auto i = static_cast<int32_t>(value);
                    const std::string setting = name;
                    const bool real = std::any_of(tables.configKeys.begin(), tables.configKeys.end(), [&](const ConfigKey& k) {
                        return k.name == setting && k.form == ValueForm::Double;
                    });
                    ASSERT_EQ(real ? api.Fg_setParameterWithType(saver.handle(), idOf(name), &value, port, 5)
                                   : api.Fg_setParameterWithType(saver.handle(), idOf(name), &i, port, 2),
                              0)
                        << name;
                }
            };
            // Walks from the bracket to the last accepted value; the setter's answers decide.
            const auto end = [&](Bracket b) {
                double accepted = b.accepted, refused = b.refused;
                EXPECT_EQ(set(saver, key, accepted, port), 0) << accepted;
                EXPECT_EQ(set(saver, key, refused, port), -6000) << refused;
                while (next(key, accepted, refused) != refused) {
                    const double m = between(key, accepted, refused);
                    (set(saver, key, m, port) == 0 ? accepted : refused) = m;
                }
                return accepted;
            };
            prepare();
            const double low = end(c.low);
            prepare(true);
            const double high = end(c.high);
            std::vector<double> answers;
            std::vector<double> values = {low};
            for (const double v : c.inside)
                if (v > low && v < high) values.push_back(v);
            values.push_back(high);
            for (const double value : values) {
                SCOPED_TRACE(testing::Message() << std::setprecision(17) << value);
                prepare(value == high);
                ASSERT_EQ(set(saver, key, value, port), 0);
                answers.push_back(get(saver, key, port));
                ASSERT_EQ(api.Fg_saveConfig(saver.handle(), file("end.mcf").c_str()), 0);
                Grabber loader(api, 0);
                ASSERT_TRUE(loader.open());
                EXPECT_EQ(api.Fg_loadConfig(loader.handle(), file("end.mcf").c_str()), 0);
                const double loaded = get(loader, key, port);
                EXPECT_TRUE(same(key, loaded, answers.back())) << std::setprecision(17) << loaded << " " << answers.back();
            }
            // Just beyond an end as set and as the getter reports it in effect (a rate of whole
            // clocks, a size rounded to the design's granule): the setter refuses it too.
            const double answer = answers.back();
            const double belowLow = beyond(key, std::fmin(low, answers.front()), -1);
            const double aboveHigh = beyond(key, std::fmax(high, answer), 1);
            EXPECT_EQ(set(saver, key, belowLow, port), -6000);
            EXPECT_EQ(set(saver, key, aboveHigh, port), -6000);
            if (c.derived) continue;
            // Beyond: the saver's own file (the high end in effect) with the key's line edited.
            const std::string saved = readFile(file("end.mcf"));
            for (const double value : {belowLow, aboveHigh}) {
                std::ostringstream line;
                line << std::setprecision(17) << key.name << "=" << value << ";";
                SCOPED_TRACE(line.str());
                writeFile(file("beyond.mcf"), replaceKey(saved, section(port), key.name, line.str()));
                log.clear();
                EXPECT_EQ(api.Fg_loadConfig(saver.handle(), file("beyond.mcf").c_str()), 0);
                EXPECT_TRUE(same(key, get(saver, key, port), answer));
                if (log.available()) {
                    const std::string refused = std::string("configuration key '") + key.name + "' refused on process " +
                                                std::to_string(port) + " (-6000)";
                    const std::vector<LogRecord> records = log.records();
                    EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                                            [&](const LogRecord& r) { return r.text.starts_with(refused); }));
                }
            }
        }
    }
}

// Every number a setter of the load takes comes back through a fresh object's load at both
// ends of what the setter accepts in the saver's state. A double is written to 12
// significant digits, so one at an end may be saved just beyond it (the least frames per
// second, 125000000 / 2^32, has more digits): the load takes it as the end it stands for,
// and it comes back as the file holds it. A CC line's polarity comes back too when its
// source is a level (GND, VCC), whose FG_CCSEL reads CC_GND or CC_VCC whatever the polarity.
TEST_P(ConfigEveryApplet, NumbersAtTheEndsOfTheirSettersComeBack) {
    AppletApi api{appletPath(GetParam()->name)};
    const AppletTables& tables = GetParam()->tables();
    for (int port = 0; port < GetParam()->ports; ++port) {
        for (const ConfigKey& key : tables.configKeys) {
            const bool real = key.form == ValueForm::Double;
            if ((!real && key.form != ValueForm::Int32) || key.read == ConfigRead::Stored ||
                key.read == ConfigRead::NotRead)
                continue;
            SCOPED_TRACE(testing::Message() << key.name << " port " << port);
            Grabber saver(api, 0);
            ASSERT_TRUE(saver.open());
            const auto set = [&](Grabber& g, double value) {
                if (real) return api.Fg_setParameterWithType(g.handle(), key.id, &value, port, 5);
                const auto i = static_cast<int32_t>(value);
                return api.Fg_setParameterWithType(g.handle(), key.id, &i, port, 2);
            };
            const auto get = [&](Grabber& g) {
                return real ? inFile(getDouble(api, g, key.id, port)) : std::to_string(getInt(api, g, key.id, port));
            };
            const double start = real ? getDouble(api, saver, key.id, port) : getInt(api, saver, key.id, port);
            if (set(saver, start) != 0) continue;  // not open to a set in the start state
            const auto end = [&](double far) {
                return lastAccepted(start, far, real, [&](double value) { return set(saver, value); });
            };
            const double lowest = real ? -1e300 : INT32_MIN, highest = real ? 1e300 : INT32_MAX;
            for (const double value : {end(lowest), end(highest)}) {
                SCOPED_TRACE(testing::Message() << std::setprecision(17) << value);
                ASSERT_EQ(set(saver, value), 0);
                const std::string answer = get(saver);
                ASSERT_EQ(api.Fg_saveConfig(saver.handle(), file("end.mcf").c_str()), 0);
                Grabber loader(api, 0);
                ASSERT_TRUE(loader.open());
                EXPECT_EQ(api.Fg_loadConfig(loader.handle(), file("end.mcf").c_str()), 0);
                EXPECT_EQ(get(loader), answer);
            }
        }
    }
}

// The reference applet of every family that stands, of those that `keep`.
template <typename Keep>
std::vector<const AppletFacts*> familyReferences(Keep keep) {
    std::vector<const AppletFacts*> out;
    for (const AppletFacts& a : vexa::facts::applets())
        if (a.isReference() && keep(a)) out.push_back(&a);
    return out;
}

class ConfigFailedLoad : public ConfigEveryApplet {};

// A file lacking the last key of its first port section ends the load before any setter:
// -5000, nothing written, and every getter of both ports answers as before the load,
// although the section gave FG_WIDTH another value.
TEST_P(ConfigFailedLoad, MissingKeyOfTheFirstSectionLeavesEveryGetterAsBefore) {
    constexpr int kWidth = 100;
    const AppletTables& tables = GetParam()->tables();
    AppletApi api{appletPath(GetParam()->name)};
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("s.mcf").c_str()), 0);
    const ConfigKey* last = lastKeyRead(tables);
    ASSERT_NE(last, nullptr);
    const int32_t width = getInt(api, g, kWidth, 0) + 64;
    std::string text = replaceKey(readFile(file("s.mcf")), "[Port A]", "FG_WIDTH", "FG_WIDTH=" + std::to_string(width) + ";");
    ASSERT_NE(text.find("FG_WIDTH=" + std::to_string(width) + ";"), std::string::npos);
    text = replaceKey(text, "[Port A]", last->name, "");
    writeFile(file("partial.mcf"), text);

    std::vector<std::map<std::string, Answer>> before;
    for (int port = 0; port < GetParam()->ports; ++port) before.push_back(getterAnswers(api, g, tables, port));
    clearJournal();
    EXPECT_EQ(api.Fg_loadConfig(g.handle(), file("partial.mcf").c_str()), -5000);
    EXPECT_EQ(g.lastError(), -5000);
    EXPECT_TRUE(readJournal().empty());
    for (int port = 0; port < GetParam()->ports; ++port)
        EXPECT_EQ(getterAnswers(api, g, tables, port), before[port]) << "port " << port;
}

// Where a key applied only is read right before its setter, a file lacking it ends the
// load there: the setters that ran keep the file's values, the keys stored only keep them
// too (those setters took them into effect, the simulator's size reached the design), and
// the keys stored for setters that did not run answer as before the load; the other port
// is untouched.
constexpr ConfigRead kAppliedOnly = ConfigRead::AppliedOnly;

class ConfigFailedLaterPass : public ConfigEveryApplet {};

TEST_P(ConfigFailedLaterPass, MissingKeyOfALaterPassKeepsTheSettersThatRan) {
    const AppletTables& tables = GetParam()->tables();
    AppletApi api{appletPath(GetParam()->name)};
    Grabber saver(api, 0);
    ASSERT_TRUE(saver.open());
    // Values of the saver's port 0 apart from the loader's: keys before the missing one,
    // keys stored only, and the last key of the list, after it.
    const ConfigKey* after = lastKeyRead(tables);
    ASSERT_TRUE(after != nullptr && after->read == ConfigRead::Applied && after->form == ValueForm::Int32);
    const int32_t timeout = 1234, height = 100, afterValue = getInt(api, saver, after->id, 0) + 1;
    const double gain = 2.5;
    ASSERT_EQ(api.Fg_setParameterWithType(saver.handle(), kTimeout, &timeout, 0, 2), 0);
    ASSERT_EQ(api.Fg_setParameterWithType(saver.handle(), kProcessingGain, &gain, 0, 5), 0);
    // The white balance, where there is one, is applied right before the trigger keys.
    constexpr int kScalingBlue = 13010;
    const double blue = 1.5;
    const bool whiteBalance = tables.findDispatch(kScalingBlue) != nullptr;
    if (whiteBalance) {
        ASSERT_EQ(api.Fg_setParameterWithType(saver.handle(), kScalingBlue, &blue, 0, 5), 0);
    }
    clearJournal();
    ASSERT_EQ(api.Fg_setParameterWithType(saver.handle(), kSimulatorHeight, &height, 0, 2), 0);
    const std::string heightDesign = prefix(0) + "CameraSimulator_Size_ImageHeight";
    std::string heightWritten;
    for (const Write& w : readJournal())
        if (w.name == heightDesign) heightWritten = w.value;
    ASSERT_FALSE(heightWritten.empty());
    ASSERT_EQ(api.Fg_setParameterWithType(saver.handle(), after->id, &afterValue, 0, 2), 0) << after->name;
    ASSERT_EQ(api.Fg_saveConfig(saver.handle(), file("s.mcf").c_str()), 0);

    // Each key applied only in turn (the area trigger mode, with the setters up to the
    // white balance run, and the trigger state after it).
    int missingKeys = 0;
    for (const ConfigKey& missing : tables.configKeys) {
        if (missing.read != ConfigRead::AppliedOnly) continue;
        SCOPED_TRACE(missing.name);
        ++missingKeys;
        writeFile(file("partial.mcf"), replaceKey(readFile(file("s.mcf")), section(0), missing.name, ""));
        Grabber loader(api, 0);
        ASSERT_TRUE(loader.open());
        std::vector<std::map<std::string, Answer>> before;
        for (int port = 0; port < GetParam()->ports; ++port) before.push_back(getterAnswers(api, loader, tables, port));
        clearJournal();
        EXPECT_EQ(api.Fg_loadConfig(loader.handle(), file("partial.mcf").c_str()), -5000);
        bool heightReached = false;
        for (const Write& w : readJournal()) heightReached |= w.name == heightDesign && w.value == heightWritten;
        EXPECT_TRUE(heightReached);
        EXPECT_EQ(getInt(api, loader, kTimeout, 0), timeout);
        EXPECT_EQ(getDouble(api, loader, kProcessingGain, 0), gain);
        EXPECT_EQ(getInt(api, loader, kSimulatorHeight, 0), height);
        if (whiteBalance) {
            EXPECT_EQ(getDouble(api, loader, kScalingBlue, 0), blue);
        }
        EXPECT_NE(getInt(api, loader, after->id, 0), afterValue);
        // Key by key: before the missing key and stored only, the saver's answer; from it
        // on, the loader's from before the load.
        bool reached = false;
        for (const ConfigKey& key : tables.configKeys) {
            reached |= &key == &missing;
            if (key.read == ConfigRead::NotRead) continue;
            const Answer expected = !reached || key.read == ConfigRead::Stored ? getKey(api, saver, key.id, key.form, 0)
                                                                               : before[0].at(key.name);
            EXPECT_EQ(getKey(api, loader, key.id, key.form, 0), expected) << key.name;
        }
        for (int port = 1; port < GetParam()->ports; ++port)
            EXPECT_EQ(getterAnswers(api, loader, tables, port), before[port]);
    }
    EXPECT_EQ(static_cast<size_t>(missingKeys), GetParam()->count("configAppliedOnly"));
}

// Every family whose applets save and load configuration keys.
INSTANTIATE_TEST_SUITE_P(Families, ConfigFailedLoad,
                         ::testing::ValuesIn(familyReferences([](const AppletFacts& a) { return lastKeyRead(a.tables()) != nullptr; })),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(Families, ConfigFailedLaterPass, ::testing::ValuesIn(familyReferences([](const AppletFacts& a) {
                             return a.tables().configLoadOrder == vexa::tables::ConfigLoadOrder::ReadAppliedAtSetter &&
                                    lastKeyRead(a.tables(), &kAppliedOnly) != nullptr;
                         })),
                         vexa::facts::AppletName());

class ConfigAreaApplet : public ConfigEveryApplet {};

// A key missing from its own port's section ends the load with -5000 (a line of another
// section does not stand in for it); every key is matched whole, so the line of
// FG_TRIGGERIN_DOWNSCALE_PHASE does not stand in for FG_TRIGGERIN_DOWNSCALE. A stored key
// missing from port B's section ends the store pass: port A applied, no setter of port B.
TEST_P(ConfigAreaApplet, MissingKeysEndTheLoadWithPortAApplied) {
    AppletApi api{appletPath(GetParam()->name)};
    std::string saved;
    {
        Grabber saver(api, 0);
        ASSERT_TRUE(saver.open());
        const int32_t select = 2;
        for (int port = 0; port < 2; ++port)
            ASSERT_EQ(api.Fg_setParameterWithType(saver.handle(), kOutputEventSelect, &select, port, 2), 0);
        ASSERT_EQ(api.Fg_saveConfig(saver.handle(), file("saved.mcf").c_str()), 0);
        saved = readFile(file("saved.mcf"));
    }
    ASSERT_NE(saved.find("FG_TRIGGERIN_DOWNSCALE_PHASE="), std::string::npos);
    const struct {
        const char* what;
        std::string content;
        int32_t selectA, selectB;  // FG_TRIGGER_OUTPUT_EVENT_SELECT after the load (0 before it)
        bool portBWrites;
    } cases[] = {
        {"as saved", saved, 2, 2, true},
        {"FG_TRIGGERIN_DOWNSCALE missing in port B", replaceKey(saved, "[Port B]", "FG_TRIGGERIN_DOWNSCALE", ""),
         2, 0, false},
        {"FG_TRIGGERIN_DOWNSCALE missing in port A, its phase there",
         replaceKey(saved, "[Port A]", "FG_TRIGGERIN_DOWNSCALE", ""), 0, 0, false},
        {"port A's last key only in port B's section",
         replaceKey(saved, "[Port A]", "FG_TRIGGER_OUTPUT_EVENT_SELECT", ""), 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file("load.mcf"), c.content);
        Grabber loader(api, 0);
        ASSERT_TRUE(loader.open());
        clearJournal();
        EXPECT_EQ(api.Fg_loadConfig(loader.handle(), file("load.mcf").c_str()),
                  c.selectB == 2 ? 0 : -5000);
        EXPECT_EQ(getInt(api, loader, kOutputEventSelect, 0), c.selectA);
        EXPECT_EQ(getInt(api, loader, kOutputEventSelect, 1), c.selectB);
        bool portB = false;
        for (const SimHostWrite& w : journalEntries()) portB |= w.dma == 1;
        EXPECT_EQ(portB, c.portBWrites);
    }
}

constexpr int kTriggerMode = 300200, kTriggerState = 300201;
constexpr int kGenerator = 1, kExternal = 2, kSynchronized = 3, kSoftware = 4;
constexpr int kActive = 0, kAsyncStop = 1, kSyncStop = 2;

// The value of a key in a section of a saved file, as a set through the exports takes it.
int setFromFile(AppletApi& api, Grabber& g, const std::string& text, const std::string& section, const ConfigKey& key,
                int port) {
    const size_t at = text.find("\r\n" + std::string(key.name) + "=", text.find(section));
    EXPECT_NE(at, std::string::npos) << key.name;
    if (at == std::string::npos) return -1;
    const char* value = text.c_str() + at + 3 + std::strlen(key.name);
    switch (key.form) {
    case ValueForm::Double: {
        const double d = std::strtod(value, nullptr);
        return api.Fg_setParameterWithType(g.handle(), key.id, &d, port, 5);
    }
    case ValueForm::Int64: {
        const int64_t l = std::strtoll(value, nullptr, 10);
        return api.Fg_setParameterWithType(g.handle(), key.id, &l, port, 3);
    }
    case ValueForm::Text: {
        const std::string quoted(value, std::strchr(value, ';') - value);
        const std::string unquoted = quoted.substr(1, quoted.size() - 2);
        return api.Fg_setParameterWithType(g.handle(), key.id, unquoted.c_str(), port, 6);
    }
    case ValueForm::Int32: {
        const int32_t i = static_cast<int32_t>(std::strtol(value, nullptr, 10));
        return api.Fg_setParameterWithType(g.handle(), key.id, &i, port, 2);
    }
    case ValueForm::Array: break;
    }
    ADD_FAILURE() << key.name;
    return -1;
}

// Brings a port to the trigger pair (mode, state) through the setters, stopping first.
void reachPair(AppletApi& api, Grabber& g, int port, int mode, int state) {
    for (auto [id, value] : {std::pair{kTriggerState, kSyncStop}, {kTriggerMode, mode}, {kTriggerState, state}})
        ASSERT_EQ(api.Fg_setParameterWithType(g.handle(), id, &value, port, 2), 0);
}

// The trigger mode and state are read right before their setters: a file lacking
// FG_TRIGGERSTATE in "[Port B]" ends the load with -5000 after port A's keys and port B's
// setters up to FG_AREATRIGGERMODE. Calling the setters from FG_TRIGGERSTATE on with the
// file's values writes what the complete file's load writes beyond the cut.
TEST_P(ConfigAreaApplet, MissingTriggerStateOfPortBEndsTheLoadAfterTheModesSetter) {
    AppletApi api{appletPath(GetParam()->name)};
    std::string saved;
    {
        Grabber saver(api, 0);
        ASSERT_TRUE(saver.open());
        reachPair(api, saver, 0, kExternal, kActive);
        reachPair(api, saver, 1, kSynchronized, kActive);
        const int32_t select = 2;
        for (int port = 0; port < 2; ++port)
            ASSERT_EQ(api.Fg_setParameterWithType(saver.handle(), kOutputEventSelect, &select, port, 2), 0);
        ASSERT_EQ(api.Fg_saveConfig(saver.handle(), file("full.mcf").c_str()), 0);
        saved = readFile(file("full.mcf"));
    }
    writeFile(file("partial.mcf"), replaceKey(saved, "[Port B]", "FG_TRIGGERSTATE", ""));
    Grabber full(api, 0), partial(api, 0);
    ASSERT_TRUE(full.open() && partial.open());
    clearJournal();
    ASSERT_EQ(api.Fg_loadConfig(full.handle(), file("full.mcf").c_str()), 0);
    const std::vector<Write> fullWrites = readJournal();
    clearJournal();
    EXPECT_EQ(api.Fg_loadConfig(partial.handle(), file("partial.mcf").c_str()), -5000);
    EXPECT_EQ(partial.lastError(), -5000);
    std::vector<Write> writes = readJournal();

    EXPECT_EQ(getInt(api, partial, kTriggerMode, 0), kExternal);
    EXPECT_EQ(getInt(api, partial, kTriggerState, 0), kActive);
    EXPECT_EQ(getInt(api, partial, kTriggerMode, 1), kSynchronized);
    EXPECT_EQ(getInt(api, partial, kTriggerState, 1), kSyncStop);  // from before the load
    clearJournal();
    bool cut = false;
    for (const ConfigKey& key : GetParam()->tables().configKeys) {
        cut |= std::strcmp(key.name, "FG_TRIGGERSTATE") == 0;
        if (cut && (key.read == ConfigRead::Applied || key.read == ConfigRead::AppliedOnly)) {
            EXPECT_EQ(setFromFile(api, partial, saved, "[Port B]", key, 1), 0) << key.name;
        }
    }
    const std::vector<Write> rest = readJournal();
    ASSERT_FALSE(rest.empty());
    writes.insert(writes.end(), rest.begin(), rest.end());
    EXPECT_EQ(writes, fullWrites);
}

// A failed design write before the missing key: the load answers -5000, and the key whose
// write failed still gets back its value from before the load.
TEST_P(ConfigAreaApplet, MissingKeyAfterAFailedWriteAnswersTheMissingKey) {
    const std::string faulty = GetParam()->text("loadFaultKey");
    const vexa::tables::CatalogueEntry* entry = GetParam()->tables().findCatalogue(faulty.c_str());
    ASSERT_NE(entry, nullptr) << faulty;
    AppletApi api{appletPath(GetParam()->name)};
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    const int32_t before = getInt(api, g, entry->id, 1), moved = before + 5;
    ASSERT_EQ(api.Fg_setParameterWithType(g.handle(), entry->id, &moved, 1, 2), 0);
    ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("s.mcf").c_str()), 0);
    ASSERT_EQ(api.Fg_setParameterWithType(g.handle(), entry->id, &before, 1, 2), 0);
    writeFile(file("s.mcf"), replaceKey(readFile(file("s.mcf")), "[Port B]", "FG_TRIGGERSTATE", ""));

    const std::string design = prefix(1) + GetParam()->text("loadFaultDesign");
    failParameter(design, -4711);
    EXPECT_EQ(api.Fg_loadConfig(g.handle(), file("s.mcf").c_str()), -5000);
    EXPECT_EQ(g.lastError(), -5000);
    failParameter(design, 0);
    EXPECT_EQ(getInt(api, g, entry->id, 1), before);
}

INSTANTIATE_TEST_SUITE_P(ConfigDualArea, ConfigAreaApplet, ::testing::ValuesIn(vexa::facts::appletsOf("dual_area")),
                         vexa::facts::AppletName());

// --- the key list through the exports ------------------------------------------------------

// Each key is read in its own pass. A file lacking one key of port A's section loads when
// the load reads that key in neither pass; ends the load with -5000 before any setter when
// the store pass reads it; and, where the keys applied only are read right before their
// setters, ends it with -5000 after the setters before it. So many keys of each kind as the
// applet states: written, read by the store pass, applied without being stored.
TEST_P(ConfigEveryApplet, EachKeyIsMissedInItsOwnPass) {
    const AppletFacts& a = *GetParam();
    const AppletTables& tables = a.tables();
    const bool atSetter = tables.configLoadOrder == vexa::tables::ConfigLoadOrder::ReadAppliedAtSetter;
    AppletApi api{appletPath(a.name)};
    Grabber saver(api, 0), loader(api, 0);
    ASSERT_TRUE(saver.open() && loader.open());
    ASSERT_EQ(api.Fg_saveConfig(saver.handle(), file("s.mcf").c_str()), 0);
    const std::string saved = readFile(file("s.mcf"));
    size_t written = 0, notRead = 0, storePass = 0, atItsSetter = 0;
    for (const ConfigKey& key : tables.configKeys) {
        SCOPED_TRACE(key.name);
        const std::string partial = replaceKey(saved, section(0), key.name, "");
        written += partial != saved;
        writeFile(file("partial.mcf"), partial);
        clearJournal();
        const int rc = api.Fg_loadConfig(loader.handle(), file("partial.mcf").c_str());
        const bool settersRan = !journalEntries().empty();
        notRead += rc == 0;
        storePass += rc == -5000 && !settersRan;
        atItsSetter += rc == -5000 && settersRan;
        switch (key.read) {
        case ConfigRead::NotRead: EXPECT_EQ(rc, 0); break;
        case ConfigRead::AppliedOnly:
            EXPECT_EQ(rc, -5000);
            EXPECT_EQ(settersRan, atSetter);
            break;
        case ConfigRead::Applied:
        case ConfigRead::Stored:
            EXPECT_EQ(rc, -5000);
            EXPECT_FALSE(settersRan);
            break;
        }
    }
    EXPECT_EQ(written, a.count("configKeys"));
    EXPECT_EQ(notRead, a.count("configKeys") - a.count("configRead"));
    EXPECT_EQ(atItsSetter, atSetter ? a.count("configAppliedOnly") : 0);
    EXPECT_EQ(storePass, a.count("configRead") - atItsSetter);
}

// Whether `key` is a CC line's FG_CCSEL whose file value the line's source and polarity,
// applied before it, already give: the load then leaves it (it would set the polarity of a
// line driven by GND or VCC high).
bool ccselInEffect(AppletApi& api, Grabber& g, const std::string& text, const std::string& section,
                   const ConfigKey& key, int port) {
    if (!std::string(key.name).starts_with("FG_CCSEL")) return false;
    const size_t at = text.find("\r\n" + std::string(key.name) + "=", text.find(section));
    return at != std::string::npos &&
           std::strtol(text.c_str() + at + 3 + std::strlen(key.name), nullptr, 10) == getInt(api, g, key.id, port);
}

// A load hands its applied keys to their setters port by port, in list order (the keys
// applied only among them): it writes what the same setters, called through the exports
// with the file's values in that order, write on an object like the loader. A CC line's
// FG_CCSEL that its source and polarity already give is left.
TEST_P(ConfigEveryApplet, LoadWritesWhatItsSettersWriteInListOrder) {
    const AppletFacts& a = *GetParam();
    AppletApi api{appletPath(a.name)};
    Grabber saver(api, 0), loader(api, 0), direct(api, 0);
    ASSERT_TRUE(saver.open() && loader.open() && direct.open());
    for (int port = 0; port < a.ports; ++port) {
        const int32_t timeout = 1234 + port, offset = 17 + port;
        ASSERT_EQ(api.Fg_setParameterWithType(saver.handle(), kTimeout, &timeout, port, 2), 0);
        ASSERT_EQ(api.Fg_setParameterWithType(saver.handle(), kPatternOffset, &offset, port, 2), 0);
    }
    ASSERT_EQ(api.Fg_saveConfig(saver.handle(), file("s.mcf").c_str()), 0);
    const std::string saved = readFile(file("s.mcf"));
    clearJournal();
    ASSERT_EQ(api.Fg_loadConfig(loader.handle(), file("s.mcf").c_str()), 0);
    const std::vector<Write> loaded = readJournal();
    clearJournal();
    for (int port = 0; port < a.ports; ++port)
        for (const ConfigKey& key : a.tables().configKeys)
            if ((key.read == ConfigRead::Applied || key.read == ConfigRead::AppliedOnly) &&
                !ccselInEffect(api, direct, saved, section(port), key, port))
                setFromFile(api, direct, saved, section(port), key, port);
    const std::vector<Write> called = readJournal();
    ASSERT_FALSE(called.empty());
    EXPECT_EQ(loaded, called);
    EXPECT_EQ(getInt(api, loader, kTimeout, a.ports - 1), 1233 + a.ports);
}

// Keys that begin with another key each find their own line, since the key must be
// followed by "=": a file giving each of a pair its own value loads both, and one lacking
// the shorter key is refused although the longer one's line is there.
TEST_P(ConfigEveryApplet, KeysBeginningWithAnotherKeyFindTheirOwnLines) {
    const AppletTables& tables = GetParam()->tables();
    const struct {
        const char* shorter;
        int32_t shorterValue;
        const char* longer;
        int32_t longerValue;
    } pairs[] = {
        {"FG_IMG_SELECT", 4, "FG_IMG_SELECT_PERIOD", 9},
        {"FG_TRIGGERIN_DOWNSCALE", 3, "FG_TRIGGERIN_DOWNSCALE_PHASE", 2},
        {"FG_CAMERASIMULATOR_PATTERN", 1, "FG_CAMERASIMULATOR_PATTERN_OFFSET", 17},
        {"FG_LINE_DOWNSCALE", 5, "FG_LINE_DOWNSCALEINIT", 3},
    };
    auto keyOf = [&](const char* name) -> const ConfigKey* {
        for (const ConfigKey& key : tables.configKeys)
            if (std::strcmp(key.name, name) == 0) return &key;
        return nullptr;
    };
    AppletApi api{appletPath(GetParam()->name)};
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("s.mcf").c_str()), 0);
    const std::string saved = readFile(file("s.mcf"));
    int pairsMet = 0;
    for (const auto& p : pairs) {
        const ConfigKey* shorter = keyOf(p.shorter);
        const ConfigKey* longer = keyOf(p.longer);
        if (shorter == nullptr || longer == nullptr) continue;
        SCOPED_TRACE(p.shorter);
        ++pairsMet;
        std::string both = saved;
        for (int port = 0; port < GetParam()->ports; ++port) {
            both = replaceKey(both, section(port), p.shorter, std::string(p.shorter) + "=" + std::to_string(p.shorterValue) + ";");
            both = replaceKey(both, section(port), p.longer, std::string(p.longer) + "=" + std::to_string(p.longerValue) + ";");
        }
        writeFile(file("both.mcf"), both);
        Grabber loader(api, 0);
        ASSERT_TRUE(loader.open());
        ASSERT_EQ(api.Fg_loadConfig(loader.handle(), file("both.mcf").c_str()), 0);
        for (int port = 0; port < GetParam()->ports; ++port) {
            EXPECT_EQ(getInt(api, loader, shorter->id, port), p.shorterValue);
            EXPECT_EQ(getInt(api, loader, longer->id, port), p.longerValue);
        }
        writeFile(file("shorter.mcf"), replaceKey(both, section(0), p.shorter, ""));
        EXPECT_EQ(api.Fg_loadConfig(loader.handle(), file("shorter.mcf").c_str()), -5000);
    }
    EXPECT_GT(pairsMet, 0);
}

// The area-scan applets of every family that saves keys.
class ConfigAreaKeys : public ConfigEveryApplet {};

// The trigger mode and state reach their setters without being stored first: each
// transition of a load starts from the pair in force before it, and writes what the same
// transition writes through the setters.
TEST_P(ConfigAreaKeys, TriggerTransitionsOfALoadStartFromThePairInForce) {
    AppletApi api{appletPath(GetParam()->name)};
    const struct {
        const char* what;
        int port, oldMode, oldState, newMode, newState;
    } cases[] = {
        {"a mode change", 0, kGenerator, kActive, kExternal, kActive},
        {"a state change", 0, kExternal, kSyncStop, kExternal, kActive},
        {"mode and state", 1, kGenerator, kSyncStop, kSynchronized, kActive},
    };
    for (const auto& c : cases) {
        if (c.port >= GetParam()->ports) continue;  // the synchronized mode is port B's
        SCOPED_TRACE(c.what);
        Grabber saver(api, 0), loader(api, 0), direct(api, 0);
        ASSERT_TRUE(saver.open() && loader.open() && direct.open());
        reachPair(api, saver, c.port, c.newMode, c.newState);
        ASSERT_EQ(api.Fg_saveConfig(saver.handle(), file("pair.mcf").c_str()), 0);
        reachPair(api, loader, c.port, c.oldMode, c.oldState);
        reachPair(api, direct, c.port, c.oldMode, c.oldState);
        clearJournal();
        ASSERT_EQ(api.Fg_setParameterWithType(direct.handle(), kTriggerMode, &c.newMode, c.port, 2), 0);
        ASSERT_EQ(api.Fg_setParameterWithType(direct.handle(), kTriggerState, &c.newState, c.port, 2), 0);
        const std::vector<Write> transition = readJournal();
        ASSERT_FALSE(transition.empty());
        clearJournal();
        ASSERT_EQ(api.Fg_loadConfig(loader.handle(), file("pair.mcf").c_str()), 0);
        const std::vector<Write> load = readJournal();
        EXPECT_NE(std::search(load.begin(), load.end(), transition.begin(), transition.end()), load.end());
        EXPECT_EQ(getInt(api, loader, kTriggerMode, c.port), c.newMode);
        EXPECT_EQ(getInt(api, loader, kTriggerState, c.port), c.newState);
    }
}

// A load applies the trigger mode and state before the frame rate, and the transitions
// that start the generator write the stored rate again. The file holds the rate to twelve
// digits, so the lowest one (125000000 / 2^32) is saved just below what its setter
// accepts, and the highest one the pulse-form generators allow just above: every setter
// that meets it in the load takes it as the end it stands for. With the lowest and the
// highest rate, every pair of mode and state a port takes comes back through a fresh
// object's load, and so does the rate.
TEST_P(ConfigAreaKeys, FrameRateAtItsEndsComesBackWithEveryTriggerPair) {
    AppletApi api{appletPath(GetParam()->name)};
    const auto* rate = GetParam()->tables().findCatalogue("FG_TRIGGER_FRAMESPERSECOND");
    ASSERT_NE(rate, nullptr);
    for (int port = 0; port < GetParam()->ports; ++port) {
        Grabber saver(api, 0);
        ASSERT_TRUE(saver.open());
        const auto setInt = [&](int id, int32_t value) {
            return api.Fg_setParameterWithType(saver.handle(), id, &value, port, 2);
        };
        const auto setRate = [&](double fps) { return api.Fg_setParameterWithType(saver.handle(), rate->id, &fps, port, 5); };
        const double start = getDouble(api, saver, rate->id, port);
        for (const double fps : {lastAccepted(start, 0.0, true, setRate), lastAccepted(start, 1e300, true, setRate)}) {
            for (const int mode : {kGenerator, kExternal, kSynchronized, kSoftware}) {
                for (const int state : {kActive, kAsyncStop, kSyncStop}) {
                    SCOPED_TRACE(testing::Message() << "port " << port << " rate " << std::setprecision(17) << fps
                                                    << " mode " << mode << " state " << state);
                    ASSERT_EQ(setInt(kTriggerState, kSyncStop), 0);
                    if (setInt(kTriggerMode, mode) != 0) {
                        EXPECT_EQ(mode, kSynchronized);  // port B's mode
                        break;
                    }
                    ASSERT_EQ(setRate(fps), 0);
                    ASSERT_EQ(setInt(kTriggerState, state), 0);
                    const std::string answer = inFile(getDouble(api, saver, rate->id, port));
                    ASSERT_EQ(api.Fg_saveConfig(saver.handle(), file("rate.mcf").c_str()), 0);
                    Grabber loader(api, 0);
                    ASSERT_TRUE(loader.open());
                    EXPECT_EQ(api.Fg_loadConfig(loader.handle(), file("rate.mcf").c_str()), 0);
                    EXPECT_EQ(getInt(api, loader, kTriggerMode, port), mode);
                    EXPECT_EQ(getInt(api, loader, kTriggerState, port), state);
                    EXPECT_EQ(inFile(getDouble(api, loader, rate->id, port)), answer);
                }
            }
        }
    }
}

// The white balance keys stand in the applet's order, red, blue, green in the RGB applets
// and green, red, blue in the Bayer ones: so they are saved, so a load applies them and so
// the defaults set them.
TEST_P(ConfigAreaKeys, ScalingFactorsAreSavedAndAppliedInTheAppletsOrder) {
    const std::map<std::string, std::vector<std::string>> orders = {
        {"rgb", {"Red", "Blue", "Green"}}, {"bayer", {"Green", "Red", "Blue"}}, {"gray", {}}};
    const std::vector<std::string>& order = orders.at(GetParam()->text("colour"));
    // The colours in the order their coefficients are first written on port 0.
    auto written = [&order] {
        std::vector<std::string> colours;
        for (const Write& w : readJournal())
            for (const std::string& colour : order)
                if (w.name.starts_with(prefix(0)) && w.name.ends_with(colour + "Coefficient") &&
                    std::find(colours.begin(), colours.end(), colour) == colours.end())
                    colours.push_back(colour);
        return colours;
    };
    AppletApi api{appletPath(GetParam()->name)};
    clearJournal();
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    EXPECT_EQ(written(), order) << "defaults";
    ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("s.mcf").c_str()), 0);
    const std::string saved = readFile(file("s.mcf"));
    std::vector<std::string> keys;
    for (size_t at = saved.find("\r\nFG_SCALINGFACTOR_"); at < saved.find(section(1));
         at = saved.find("\r\nFG_SCALINGFACTOR_", at + 2))
        keys.push_back(saved.substr(at + 2, saved.find('=', at) - at - 2));
    std::vector<std::string> expected;
    for (std::string colour : order) expected.push_back("FG_SCALINGFACTOR_" + upperCase(colour));
    EXPECT_EQ(keys, expected);
    clearJournal();
    ASSERT_EQ(api.Fg_loadConfig(g.handle(), file("s.mcf").c_str()), 0);
    EXPECT_EQ(written(), order) << "load";
}

INSTANTIATE_TEST_SUITE_P(Area, ConfigAreaKeys, ::testing::ValuesIn(appletsWithKeys(isArea)), vexa::facts::AppletName());

// Opening without init bit 0 leaves the start values of the defaults, the applet's own
// camera type, tap geometry and format among them; with it, the start values of the
// object, which these equal.
class ConfigStartValues : public ConfigEveryApplet {};

TEST_P(ConfigStartValues, OpeningLeavesTheStartValues) {
    const AppletFacts& a = *GetParam();
    const std::pair<int, int64_t> values[] = {
        {100, a.number("startWidth")},            // FG_WIDTH
        {kTimeout, 1000000},                      //
        {300250, 6},                              // FG_TRIGGERCC_SELECT0: NOT_PULSEGEN0 (area applets)
        {700, a.number("startFormat")},           // FG_FORMAT
        {11011, a.number("startCameraType")},     // FG_CAMERA_LINK_CAMTYPE
        {300111, a.number("startTapGeometry")},   // FG_TAPGEOMETRY
    };
    AppletApi api{appletPath(a.name)};
    for (int flags : {0, 1}) {
        Grabber g(api, flags);
        ASSERT_TRUE(g.open());
        for (const auto& [id, value] : values) {
            if (a.tables().findDispatch(id) == nullptr) continue;  // a parameter of the other kind
            for (int port = 0; port < a.ports; ++port)
                EXPECT_EQ(getInt(api, g, id, port), value) << id << " port " << port << " flags " << flags;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(StartFacts, ConfigStartValues,
                         ::testing::ValuesIn(appletsWithKeys([](const AppletFacts& a) { return a.find("startFormat") != nullptr; })),
                         vexa::facts::AppletName());

TEST_F(ConfigGray, SaveFailuresCreateNothingAndKeepTheTarget) {
    Grabber g(api, 1);
    ASSERT_TRUE(g.open());
    fs::create_directories(dir / "taken.mcf");
    writeFile((dir / "taken.mcf" / "inside").string(), "kept");
    const std::string cases[] = {
        file("cam.cfg"),               // not a configuration file
        file("missing/cam.mcf"),       // folder does not exist
        file("taken.mcf"),             // the target is a folder: the final rename fails
    };
    for (const std::string& path : cases) {
        EXPECT_EQ(api.Fg_saveConfig(g.handle(), path.c_str()), -5001) << path;
        EXPECT_EQ(g.lastError(), -5001) << path;
    }
    EXPECT_EQ(api.Fg_saveConfig(g.handle(), nullptr), -5001);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"taken.mcf"});
    EXPECT_EQ(readFile((dir / "taken.mcf" / "inside").string()), "kept");
}

// --- load ----------------------------------------------------------------------------------

TEST_F(ConfigGray, LoadCases) {
    std::string saved;
    {
        Grabber g(api, 1);
        ASSERT_TRUE(g.open());
        ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("base.mcf").c_str()), 0);
        saved = readFile(file("base.mcf"));
    }
    // Every case's file carries its own processing gains, a key stored without a setter.
    saved = replaceKey(saved, "[Port A]", "FG_PROCESSING_GAIN", "FG_PROCESSING_GAIN=2.5;");
    saved = replaceKey(saved, "[Port B]", "FG_PROCESSING_GAIN", "FG_PROCESSING_GAIN=3.25;");
    auto lf = [](std::string t) {
        for (size_t at; (at = t.find("\r\n")) != std::string::npos;) t.erase(at, 1);
        return t;
    };
    const std::string typ = "Typ='" + kGray + "'";
    const std::string rgb = vexa::facts::appletOfColour("dual_line", "rgb").name;
    auto header = [&](const std::string& from, const std::string& to) {
        std::string t = saved;
        return t.replace(t.find(from), from.size(), to);
    };
    struct Case {
        const char* what;
        std::string name;
        std::string content;
        int rc;
        double gainA, gainB;  // after the load; 1.0 is the value before it
    } cases[] = {
        {"as saved", "a.mcf", saved, 0, 2.5, 3.25},
        {"LF line ends", "b.mcf", lf(saved), 0, 2.5, 3.25},
        {"another maker", "c.mcf", header("'Korvanne'", "'Someone Else'"), 0, 2.5, 3.25},
        {"non-numeric AktivePort", "d.mcf", header("AktivePort=0;", "AktivePort=x;"), 0, 2.5, 3.25},
        {"extension inside the path", "e.mcf.bak", saved, 0, 2.5, 3.25},
        {"unknown keys", "f.mcf", saved + "FG_UNKNOWN=1;\r\n", 0, 2.5, 3.25},
        {"file of another applet", "g.mcf", header(typ, "Typ='" + rgb + "'"), -5000, 1.0, 1.0},
        {"applet name in another case", "h.mcf", header(typ, "Typ='" + upperCase(kGray) + "'"), -5000, 1.0, 1.0},
        {"no maker", "i.mcf", header("Hersteller='Korvanne';\r\n", ""), -5000, 1.0, 1.0},
        {"no AktivePort", "j.mcf", header("AktivePort=0;\r\n", ""), -5000, 1.0, 1.0},
        // A port whose load ended before its setters keeps nothing of the file.
        {"last key of port B missing", "k.mcf",
         replaceKey(saved, "[Port B]", "FG_CUSTOM_SIGNAL_EVENT_1_POLARITY", ""), -5000, 2.5, 1.0},
        {"port A's key only in port B", "l.mcf",
         replaceKey(saved, "[Port A]", "FG_CUSTOM_SIGNAL_EVENT_1_POLARITY", ""), -5000, 1.0, 1.0},
        {"upper-case extension", "m.MCF", saved, -2076, 1.0, 1.0},
        {"not a configuration file", "n.txt", saved, -2076, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        writeFile(file(c.name), c.content);
        Grabber g(api, 1);
        ASSERT_TRUE(g.open());
        EXPECT_EQ(api.Fg_loadConfig(g.handle(), file(c.name).c_str()), c.rc) << c.what;
        EXPECT_EQ(g.lastError(), c.rc) << c.what;
        EXPECT_EQ(getDouble(api, g, kProcessingGain, 0), c.gainA) << c.what;
        EXPECT_EQ(getDouble(api, g, kProcessingGain, 1), c.gainB) << c.what;
    }
    Grabber g(api, 1);
    ASSERT_TRUE(g.open());
    EXPECT_EQ(api.Fg_loadConfig(g.handle(), file("none.mcf").c_str()), -2076);
    EXPECT_EQ(api.Fg_loadConfig(g.handle(), nullptr), -2076);
    // A file a save in place holds locked longer than the load waits for it is one the load
    // cannot read: -2076, nothing applied.
    EXPECT_EQ(loadWhileLocked(file("a.mcf"), [&] { return api.Fg_loadConfig(g.handle(), file("a.mcf").c_str()); }).first,
              -2076);
    EXPECT_EQ(getDouble(api, g, kProcessingGain, 0), 1.0);
}

TEST_P(ConfigEveryApplet, RefusedValueKeepsTheValueFromBeforeTheLoad) {
    LogCapture log;
    AppletApi api{appletPath(GetParam()->name)};
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("t.mcf").c_str()), 0);
    const int32_t before = getInt(api, g, kTimeout, 0);
    // A timeout below its range of 2 and more is refused by its setter.
    writeFile(file("t.mcf"), replaceKey(readFile(file("t.mcf")), "[Port A]", "FG_TIMEOUT",
                                        "FG_TIMEOUT=1;"));
    log.clear();
    EXPECT_EQ(api.Fg_loadConfig(g.handle(), file("t.mcf").c_str()), 0);
    EXPECT_EQ(getInt(api, g, kTimeout, 0), before);
    if (log.available()) {
        bool logged = false;
        for (const auto& r : log.records())
            logged |= r.level == 4 && r.text.starts_with("configuration key 'FG_TIMEOUT' refused on process 0");
        EXPECT_TRUE(logged);
    }
}

// What every getter of every port answers.
std::vector<std::map<std::string, Answer>> everyAnswer(AppletApi& api, Grabber& g, const AppletFacts& applet) {
    std::vector<std::map<std::string, Answer>> answers;
    for (int port = 0; port < applet.ports; ++port) answers.push_back(getterAnswers(api, g, applet.tables(), port));
    return answers;
}

// Every getter answers as in `before`; the ones that do not are named.
void expectAnswers(AppletApi& api, Grabber& g, const AppletFacts& applet,
                   const std::vector<std::map<std::string, Answer>>& before) {
    const auto after = everyAnswer(api, g, applet);
    for (int port = 0; port < applet.ports; ++port)
        for (const auto& [name, answer] : after[port]) EXPECT_EQ(answer, before[port].at(name)) << name << " port " << port;
}

// A path that is no regular file is refused as a file the load cannot read, at once and
// without reading without end; so is a file with a line longer than any the applet
// writes. Nothing of the object changes.
TEST_P(ConfigEveryApplet, FilesTheLoadCannotReadAreRefusedAndChangeNothing) {
    AppletApi api{appletPath(GetParam()->name)};
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("s.mcf").c_str()), 0);
    const std::string saved =
        replaceKey(readFile(file("s.mcf")), "[Port A]", "FG_PROCESSING_GAIN", "FG_PROCESSING_GAIN=2.5;");
    const size_t longest = longestFileLine(GetParam()->tables());
    const auto withLine = [&](size_t length) {
        return saved + "FG_PAD='" + std::string(length - std::strlen("FG_PAD='';"), 'x') + "';\r\n";
    };
    std::vector<std::pair<std::string, int>> cases;
    for (const std::string& path : irregularFiles(dir, ".mcf")) cases.emplace_back(path, -2076);
    ASSERT_EQ(cases.size(), 4u);
    writeFile(file("over.mcf"), withLine(longest + 1));
    writeFile(file("at.mcf"), withLine(longest));
    cases.emplace_back(file("over.mcf"), -2076);
    cases.emplace_back(file("at.mcf"), 0);
    const auto before = everyAnswer(api, g, *GetParam());
    for (const auto& [path, rc] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(api.Fg_loadConfig(g.handle(), path.c_str()), rc);
        EXPECT_EQ(g.lastError(), rc);
        if (rc != 0) expectAnswers(api, g, *GetParam(), before);
        else EXPECT_EQ(getDouble(api, g, kProcessingGain, 0), 2.5);
    }
}

// Files written by hand or by other editors load as the sections say: a byte order mark,
// text after a section line, another section line inside a port's, a blank before a port
// section line. A key missing from port A is not taken from port B.
TEST_P(ConfigEveryApplet, HandWrittenFilesLoadAsTheirSectionsSay) {
    AppletApi api{appletPath(GetParam()->name)};
    const int last = GetParam()->ports - 1;
    std::string saved;
    double start = 0;
    {
        Grabber g(api, 0);
        ASSERT_TRUE(g.open());
        start = getDouble(api, g, kProcessingGain, last);
        ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("s.mcf").c_str()), 0);
        saved = readFile(file("s.mcf"));
    }
    saved = replaceKey(saved, section(last), "FG_PROCESSING_GAIN", "FG_PROCESSING_GAIN=2.5;");
    const auto edit = [&](const std::string& text, const std::string& from, const std::string& to) {
        std::string t = text;
        return t.replace(t.find(from), from.size(), to);
    };
    const std::string lastSection = "\r\n" + section(last) + "\r\n";
    // The last port's section without a key that the store pass reads after the gain.
    const std::string lacking = replaceKey(saved, section(last), "FG_PROCESSING_INVERT", "");
    const struct {
        const char* what;
        std::string content;
        int rc;
        double gain;  // of the last port after the load
    } cases[] = {
        {"byte order mark", "\xEF\xBB\xBF" + saved, 0, 2.5},
        {"text after the section line", edit(saved, lastSection, "\r\n" + section(last) + " ; camera\r\n"), 0, 2.5},
        {"another section line inside", edit(saved, lastSection, lastSection + "[note]\r\n"), 0, 2.5},
        {"blank before the section line", edit(saved, lastSection, "\r\n " + section(last) + "\r\n"), 0, 2.5},
        {"a key missing from the section", lacking, -5000, start},
        {"a key missing, a later section's line after a blank",
         lacking + "\r\n\t[Port " + static_cast<char>('A' + last + 1) + "]\r\nFG_PROCESSING_INVERT=0;\r\n", -5000, start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file("h.mcf"), c.content);
        Grabber g(api, 0);
        ASSERT_TRUE(g.open());
        EXPECT_EQ(api.Fg_loadConfig(g.handle(), file("h.mcf").c_str()), c.rc);
        EXPECT_EQ(getDouble(api, g, kProcessingGain, last), c.gain);
    }
}

// A text comes back as it was saved, quotes, "=" and ";" included, on every port; also
// from a file whose text lines an editor left with blanks and tabs after their final ";".
TEST_P(ConfigEveryApplet, TextsComeBackAsSaved) {
    AppletApi api{appletPath(GetParam()->name)};
    const char* const texts[] = {"Bob's.lut", "a=b.lut", "a;b.lut", "x';y", "';", "'", "'quoted'", "it's [Port B]; x='y';"};
    for (const char* text : texts) {
        Grabber g(api, 0);
        ASSERT_TRUE(g.open());
        for (int port = 0; port < GetParam()->ports; ++port)
            for (const int id : {kDebugFile, kLutCustomFile})
                ASSERT_EQ(api.Fg_setParameterWithType(g.handle(), id, (text + std::to_string(port)).c_str(), port, 6), 0);
        ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("t.mcf").c_str()), 0);
        std::string trailing = readFile(file("t.mcf"));
        for (std::size_t at = 0; (at = trailing.find("';\r\n", at)) != std::string::npos; at += 6)
            trailing.insert(at + 2, "  \t ");
        writeFile(file("trailing.mcf"), trailing);
        for (const char* saved : {"t.mcf", "trailing.mcf"}) {
            SCOPED_TRACE(std::string(text) + " from " + saved);
            Grabber loader(api, 0);
            ASSERT_TRUE(loader.open());
            ASSERT_EQ(api.Fg_loadConfig(loader.handle(), file(saved).c_str()), 0);
            for (int port = 0; port < GetParam()->ports; ++port)
                for (const int id : {kDebugFile, kLutCustomFile})
                    EXPECT_EQ(getKey(api, loader, id, ValueForm::Text, port).value, text + std::to_string(port)) << id;
        }
    }
}

// A number no state of its key's setter takes (a double above or below the double range,
// infinite, not a number, or far beyond every double's range; an integer beyond 32 bits) is
// refused when read: the key keeps its value on every port, the refusal is logged and the
// load answers 0. Each key of the list that the load reads, on its own.
TEST_P(ConfigEveryApplet, NumbersBeyondTheirTypeAreRefused) {
    LogCapture log;
    AppletApi api{appletPath(GetParam()->name)};
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("s.mcf").c_str()), 0);
    const std::string saved = readFile(file("s.mcf"));
    const auto before = everyAnswer(api, g, *GetParam());
    const std::pair<ValueForm, const char*> cases[] = {
        {ValueForm::Double, "1e999"}, {ValueForm::Double, "-1e999"}, {ValueForm::Double, "2e308"},
        {ValueForm::Double, "inf"},   {ValueForm::Double, "-inf"},   {ValueForm::Double, "nan"},
        {ValueForm::Double, "1e300"}, {ValueForm::Double, "-1e300"},
        {ValueForm::Int32, "99999999999"}, {ValueForm::Int32, "-99999999999"},
    };
    for (const auto& [form, value] : cases) {
        for (const ConfigKey& key : GetParam()->tables().configKeys) {
            if (key.form != form || key.read == ConfigRead::NotRead) continue;
            SCOPED_TRACE(std::string(key.name) + "=" + value);
            std::string text = saved;
            for (int port = 0; port < GetParam()->ports; ++port)
                text = replaceKey(text, section(port), key.name, std::string(key.name) + "=" + value + ";");
            writeFile(file("beyond.mcf"), text);
            log.clear();
            EXPECT_EQ(api.Fg_loadConfig(g.handle(), file("beyond.mcf").c_str()), 0);
            expectAnswers(api, g, *GetParam(), before);
            for (int port = 0; port < GetParam()->ports && log.available(); ++port) {
                bool logged = false;
                const std::string start = std::string("configuration key '") + key.name + "' refused on process " + std::to_string(port);
                for (const auto& r : log.records()) logged |= r.level == 4 && r.text.starts_with(start);
                EXPECT_TRUE(logged) << "port " << port;
            }
        }
    }
}

// A value no state of its key's setter takes, hand-edited into every port section, is
// refused alone: the key answers as before the load (logged), and the other keys load as
// they would without it, so every other getter answers as the saver's. A geometry key, in a
// file whose sensor width, vantage point and x offset its setter is checked against; an
// integer key, the image select period, which the select's setter reads; and double keys
// that bound others: the line period (the exposure and delay above the period kept from
// before the load are refused too, as without the key) and the frame rate (the pulse
// generators). In the reference applet of every family that has the keys.
class ConfigFamily : public ConfigEveryApplet {};

TEST_P(ConfigFamily, AValueNoStateTakesLeavesOnlyItselfUnloaded) {
    using Sets = std::vector<std::pair<std::string, double>>;
    struct Case {
        std::string key;
        std::vector<std::string> values;
        Sets saver;                               // set before the save, in order
        Sets loader = {};                         // set on the loading object
        std::vector<std::string> refusedToo = {};  // keys the kept value makes their setters refuse
    };
    const Case cases[] = {
        {"FG_WIDTH", {"99999", "inf", "-inf", "nan", "1e300"},
         {{"FG_SENSORWIDTH", 2048}, {"FG_VANTAGEPOINT", 1}, {"FG_XOFFSET", 512}}},
        {"FG_IMG_SELECT_PERIOD", {"0", "99999", "inf", "-inf", "nan"},
         {{"FG_IMG_SELECT_PERIOD", 200}, {"FG_IMG_SELECT", 150}}, {{"FG_IMG_SELECT_PERIOD", 256}}},
        {"FG_LINEPERIODE", {"inf", "-inf", "nan", "1e300", "99999"},
         {{"FG_LINETRIGGERMODE", 1}, {"FG_LINEPERIODE", 500}, {"FG_LINEEXPOSURE", 400}, {"FG_LINETRIGGERDELAY", 300}},
         {{"FG_LINEPERIODE", 200}}, {"FG_LINEEXPOSURE", "FG_LINETRIGGERDELAY"}},
        {"FG_TRIGGER_FRAMESPERSECOND", {"inf", "-inf", "nan", "1e300", "1e9"},
         {{"FG_TRIGGER_FRAMESPERSECOND", 10}, {"FG_TRIGGER_PULSEFORMGEN0_DOWNSCALE", 2},
          {"FG_TRIGGER_PULSEFORMGEN0_DELAY", 150000}, {"FG_TRIGGER_PULSEFORMGEN0_WIDTH", 160000}},
         {{"FG_TRIGGER_FRAMESPERSECOND", 10}}},
    };
    const AppletTables& tables = GetParam()->tables();
    LogCapture log;
    AppletApi api{appletPath(GetParam()->name)};
    const auto apply = [&](Grabber& g, const Sets& sets) {
        for (int port = 0; port < GetParam()->ports; ++port)
            for (const auto& [name, value] : sets) {
                const auto* entry = tables.findCatalogue(name.c_str());
                const int rc = entry->form == ValueForm::Double
                                   ? api.Fg_setParameterWithType(g.handle(), entry->id, &value, port, 5)
                                   : setAsType(api, g.handle(), entry->id, static_cast<int32_t>(value), port, 2);
                ASSERT_EQ(rc, 0) << name << " port " << port;
            }
    };
    int ran = 0;
    for (const Case& c : cases) {
        std::vector<std::string> names = {c.key};
        for (const auto& [name, value] : c.saver) names.push_back(name);
        if (!std::all_of(names.begin(), names.end(), [&](const std::string& n) { return tables.findCatalogue(n.c_str()); }))
            continue;
        ++ran;
        for (const std::string& value : c.values) {
            SCOPED_TRACE(c.key + "=" + value);
            Grabber saver(api, 0), loader(api, 0);
            ASSERT_TRUE(saver.open() && loader.open());
            apply(saver, c.saver);
            ASSERT_EQ(api.Fg_saveConfig(saver.handle(), file("s.mcf").c_str()), 0);
            std::string text = readFile(file("s.mcf"));
            for (int port = 0; port < GetParam()->ports; ++port)
                text = replaceKey(text, section(port), c.key, c.key + "=" + value + ";");
            writeFile(file("edited.mcf"), text);
            apply(loader, c.loader);
            const auto saved = everyAnswer(api, saver, *GetParam());
            const auto before = everyAnswer(api, loader, *GetParam());
            log.clear();
            EXPECT_EQ(api.Fg_loadConfig(loader.handle(), file("edited.mcf").c_str()), 0);
            const auto after = everyAnswer(api, loader, *GetParam());
            for (int port = 0; port < GetParam()->ports; ++port) {
                for (const auto& [name, answer] : after[port]) {
                    const bool kept = name == c.key || std::count(c.refusedToo.begin(), c.refusedToo.end(), name) != 0;
                    EXPECT_EQ(answer, (kept ? before : saved)[port].at(name)) << name << " port " << port;
                }
                bool logged = false;
                const std::string start = "configuration key '" + c.key + "' refused on process " + std::to_string(port);
                for (const auto& r : log.records()) logged |= r.level == 4 && r.text.starts_with(start);
                EXPECT_TRUE(logged || !log.available()) << "port " << port;
            }
        }
    }
    EXPECT_GE(ran, 2);
}

INSTANTIATE_TEST_SUITE_P(Families, ConfigFamily, ::testing::ValuesIn(familyReferences([](const AppletFacts&) { return true; })),
                         vexa::facts::AppletName());

// Loads race typed gets and sets on other threads: every get answers a value that one
// of the files (or the start) holds, and nothing waits forever.
TEST_F(ConfigGray, LoadsRacingTypedCallsTearNothing) {
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("base.mcf").c_str()), 0);
    const std::string base = readFile(file("base.mcf"));
    const std::string files[] = {file("a.mcf"), file("b.mcf")};
    const double gains[] = {2.5, 4.5};
    const int32_t heights[] = {100, 200};
    for (int f = 0; f < 2; ++f) {
        std::string t = base;
        for (const char* section : {"[Port A]", "[Port B]"}) {
            t = replaceKey(t, section, "FG_PROCESSING_GAIN",
                           "FG_PROCESSING_GAIN=" + std::to_string(gains[f]) + ";");
            t = replaceKey(t, section, "FG_CAMERASIMULATOR_HEIGHT",
                           "FG_CAMERASIMULATOR_HEIGHT=" + std::to_string(heights[f]) + ";");
        }
        writeFile(files[f], t);
    }
    const std::set<double> goodGains = {getDouble(api, g, kProcessingGain, 0), 2.5, 4.5};
    const std::set<int32_t> goodHeights = {getInt(api, g, kSimulatorHeight, 0), 100, 200};

    std::atomic<bool> done{false};
    std::atomic<int> badLoads{0}, badGets{0}, badSets{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < 150; ++i)
            if (api.Fg_loadConfig(g.handle(), files[i % 2].c_str()) != 0) ++badLoads;
        done = true;
    });
    for (int port = 0; port < 2; ++port) {
        threads.emplace_back([&, port] {
            while (!done) {
                double gain = 0;
                int32_t height = 0;
                if (api.Fg_getParameterWithType(g.handle(), kProcessingGain, &gain, port, 5) != 0 ||
                    !goodGains.count(gain))
                    ++badGets;
                if (api.Fg_getParameterWithType(g.handle(), kSimulatorHeight, &height, port, 2) != 0 ||
                    !goodHeights.count(height))
                    ++badGets;
            }
        });
        threads.emplace_back([&, port] {
            for (int32_t v = 10; !done; ++v) {
                const int rc = api.Fg_setParameterWithType(g.handle(), kTimeout, &v, port, 2);
                if (rc != 0 && rc != -2130) ++badSets;  // -2130 while its setter is missing
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(badLoads, 0);
    EXPECT_EQ(badGets, 0);
    EXPECT_EQ(badSets, 0);
    EXPECT_EQ(getDouble(api, g, kProcessingGain, 1), gains[1]);  // the last load's file
    // A set after the loads stays.
    const int32_t last = 777;
    if (api.Fg_setParameterWithType(g.handle(), kTimeout, &last, 1, 2) == 0) {
        EXPECT_EQ(getInt(api, g, kTimeout, 1), last);
    }
}

// --- start-up defaults ---------------------------------------------------------------------

// true when the set road of `id` has a setter (a spare object is asked).
bool setterRegistered(AppletApi& api, int id, ValueForm form) {
    Grabber spare(api, 1);
    int32_t i = 0;
    double d = 0;
    const void* value = form == ValueForm::Double ? static_cast<const void*>(&d) : &i;
    return api.Fg_setParameterWithType(spare.handle(), id, value, 0, form == ValueForm::Double ? 5 : 2) != -2130;
}

TEST_P(ConfigEveryApplet, DefaultsWritePortZeroFirstAndSurviveAFailedWrite) {
    AppletApi api{appletPath(GetParam()->name)};
    auto count = hostFunction<simhost_journalCount_t>("simhost_journalCount");
    auto entry = hostFunction<simhost_journalEntry_t>("simhost_journalEntry");
    auto failNth = hostFunction<simhost_failNthWrite_t>("simhost_failNthWrite");
    ASSERT_TRUE(count && entry && failNth);
    // Without the defaults the start-up writes only what the design metadata step writes.
    const int startUp = static_cast<int>(GetParam()->number("startUpWrites"));
    {
        Grabber quiet(api, 1);
        ASSERT_TRUE(quiet.open());
        EXPECT_EQ(count(), startUp) << "init flag bit 0 writes no defaults";
    }
    clearJournal();
    failNth(startUp + 1, -2031);  // the first design write of the defaults fails
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    EXPECT_EQ(g.error(), 0);
    int lastPort0 = -1, firstPort1 = count();
    for (int i = startUp; i < count(); ++i) {
        SimHostWrite w{};
        ASSERT_EQ(entry(i, &w), 0);
        if (i == startUp) {
            EXPECT_EQ(w.result, -2031);
        }
        // The output-format select registers of both ports are written with DMA index
        // 0: a camera path's port comes from the name; the trigger process's writes
        // name the port by their DMA index.
        const std::string name = w.name != nullptr ? w.name : "";
        int port = static_cast<int>(w.dma);
        for (int p = 0; p < GetParam()->ports; ++p)
            if (p != GetParam()->triggerProcess && name.rfind(prefix(p), 0) == 0) port = p;
        if (port == 0) lastPort0 = i;
        if (port == 1 && i < firstPort1) firstPort1 = i;
    }
    EXPECT_LT(lastPort0, firstPort1);
}

// A write of the journal with its type and the host's answer.
using Written = std::tuple<std::string, std::string, uint32_t, int32_t, int32_t>;
std::vector<Written> written() {
    std::vector<Written> out;
    for (const SimHostWrite& w : journalEntries()) out.emplace_back(w.name, w.value, w.dma, w.type, w.result);
    return out;
}

// Opening without init bit 0 calls the setter of every row of the defaults with the row's
// value, port 0's rows first, in the table's order: it writes what the start-up without
// the defaults writes, followed by what those calls, made one by one through the exports,
// write. Every row is a parameter of the applet and has its setter.
TEST_P(ConfigEveryApplet, DefaultsAreTheTablesSetterCallsPortByPort) {
    const AppletFacts& a = *GetParam();
    AppletApi api{appletPath(a.name)};
    clearJournal();
    {
        Grabber withDefaults(api, 0);
        ASSERT_TRUE(withDefaults.open());
    }
    const std::vector<Written> opened = written();
    clearJournal();
    Grabber g(api, 1);
    ASSERT_TRUE(g.open());
    std::vector<Written> expected = written();
    const size_t startUp = expected.size();
    clearJournal();
    ASSERT_EQ(a.tables().defaults.size(), a.count("defaults"));
    for (int port = 0; port < GetParam()->ports; ++port) {
        for (const auto& row : a.tables().defaults) {
            const auto& v = row.port[port];
            const int32_t i = static_cast<int32_t>(v.integer);
            const int64_t l = v.integer;
            int rc = 0;
            switch (row.form) {
            case ValueForm::Int32: rc = api.Fg_setParameterWithType(g.handle(), row.id, &i, port, 2); break;
            case ValueForm::Int64: rc = api.Fg_setParameterWithType(g.handle(), row.id, &l, port, 3); break;
            case ValueForm::Double: rc = api.Fg_setParameterWithType(g.handle(), row.id, &v.real, port, 5); break;
            case ValueForm::Text: rc = api.Fg_setParameterWithType(g.handle(), row.id, v.text, port, 6); break;
            case ValueForm::Array: FAIL() << row.name;
            }
            EXPECT_NE(rc, -2130) << row.name << " has no setter";
            EXPECT_NE(rc, -2070) << row.name << " is no parameter of the applet";
        }
    }
    const std::vector<Written> replayed = written();
    ASSERT_GT(replayed.size(), a.ports * a.count("defaults"));
    expected.insert(expected.end(), replayed.begin(), replayed.end());
    EXPECT_EQ(opened.size(), expected.size());
    for (size_t i = 0; i < std::min(opened.size(), expected.size()); ++i)
        ASSERT_EQ(opened[i], expected[i]) << "write " << i << " (" << startUp << " before the defaults)";
}

// A host that refuses every write: the applet still opens, every step of the defaults fails
// quietly, and every getter answers as on an object opened without the defaults.
TEST_P(ConfigEveryApplet, HostRefusingEveryWriteStillOpensWithTheStartValues) {
    const AppletFacts& a = *GetParam();
    AppletApi api{appletPath(a.name)};
    for (const std::string& name : DesignText(a.name).names("param")) failParameter(name, -2031);
    hostFunction<simhost_failHostId_t>("simhost_failHostId")(kTimeout, -2031, SIMHOST_FAIL_SET);
    auto answers = [&](int initFlags) {
        std::map<std::string, Answer> out;
        Grabber g(api, initFlags);
        EXPECT_TRUE(g.open());
        EXPECT_EQ(g.error(), 0);
        if (!g.open()) return out;
        for (int port = 0; port < GetParam()->ports; ++port)
            for (const auto& [name, answer] : getterAnswers(api, g, a.tables(), port))
                out[name + " port " + std::to_string(port)] = answer;
        return out;
    };
    const auto start = answers(1);
    const auto withDefaults = answers(0);
    ASSERT_EQ(start.size(), withDefaults.size());
    for (const auto& [name, answer] : start) EXPECT_EQ(withDefaults.at(name), answer) << name;
    // Nothing was written.
    for (const SimHostWrite& w : journalEntries()) EXPECT_NE(w.result, 0) << w.name;
}

// After the defaults the board outputs GPO 4 and 5 carry the inverted pulse generators 0
// and 1 of camera B: their last setters were port 1's.
TEST_P(ConfigAreaApplet, DefaultsLeaveGpo4And5OnCameraBsGenerators) {
    AppletApi api{appletPath(GetParam()->name)};
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    for (int port = 0; port < 2; ++port) {
        EXPECT_EQ(getInt(api, g, 200388, port), 64) << port;  // CAM_B_NOT_PULSEGEN0
        EXPECT_EQ(getInt(api, g, 200389, port), 65) << port;  // CAM_B_NOT_PULSEGEN1
    }
}

// A width that is no number loads as 0, which its setter refuses: the width keeps its value
// from before the load, in the shadow and in the design. An empty quoted debug file name
// reaches the debug-file setter as the empty text.
TEST_P(ConfigAreaApplet, FileValuesReachTheirSettersAsTheyRead) {
    AppletApi api{appletPath(GetParam()->name)};
    std::string saved;
    {
        Grabber saver(api, 0);
        ASSERT_TRUE(saver.open());
        ASSERT_EQ(api.Fg_saveConfig(saver.handle(), file("saved.mcf").c_str()), 0);
        saved = readFile(file("saved.mcf"));
    }
    ASSERT_NE(saved.find("FG_DEBUGFILE='';"), std::string::npos);
    writeFile(file("abc.mcf"), replaceKey(saved, "[Port A]", "FG_WIDTH", "FG_WIDTH=abc;"));
    Grabber loader(api, 0);
    ASSERT_TRUE(loader.open());
    constexpr int kWidth = 100;
    const int32_t width = 512;
    ASSERT_EQ(api.Fg_setParameterWithType(loader.handle(), kWidth, &width, 0, 2), 0);
    for (int port = 0; port < 2; ++port)
        ASSERT_EQ(api.Fg_setParameterWithType(loader.handle(), kDebugFile, "before.raw", port, 6), 0);
    clearJournal();
    EXPECT_EQ(api.Fg_loadConfig(loader.handle(), file("abc.mcf").c_str()), 0);
    EXPECT_EQ(getInt(api, loader, kWidth, 0), 512);
    EXPECT_EQ(peekValue("Device1_Process0_Buffer_0_DRAM_A_0_XLength"), "512");
    EXPECT_EQ(getInt(api, loader, kWidth, 1), 1024);
    for (int port = 0; port < 2; ++port) {
        EXPECT_EQ(getKey(api, loader, kDebugFile, ValueForm::Text, port).value, "") << port;
        int emptied = 0;
        for (const SimHostWrite& w : journalEntries())
            emptied += std::string(w.name).ends_with("_DebugFile") && w.dma == static_cast<uint32_t>(port) &&
                       std::string(w.value).empty();
        EXPECT_EQ(emptied, 1) << port;
    }
}

// A file may give a sensor of one line with a two-zone code at vantage point 2, which the
// stored values let the geometry setters meet before the sensor height's own setter has
// checked it: no setter writes a start line before the first. Where the applet takes no
// sensor of one line (its description's least is more), the height is refused when read.
TEST_P(ConfigAreaApplet, OneLineSensorOfAFileWritesNoStartLineBeforeTheFirst) {
    constexpr int kTapGeometry = 300111, kSensorHeight = 200221;
    AppletApi api{appletPath(GetParam()->name)};
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("s.mcf").c_str()), 0);
    std::string text = readFile(file("s.mcf"));
    for (const char* line : {"FG_TAPGEOMETRY=17826320;", "FG_SENSORHEIGHT=1;", "FG_VANTAGEPOINT=2;"})
        text = replaceKey(text, "[Port A]", std::string(line).substr(0, std::string(line).find('=')), line);
    ASSERT_NE(text.find("FG_TAPGEOMETRY=17826320;"), std::string::npos);
    writeFile(file("short.mcf"), text);
    const auto& rows = GetParam()->tables().descriptions;
    const auto described = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == kSensorHeight; });
    ASSERT_NE(described, rows.end());
    const int32_t heightBefore = getInt(api, g, kSensorHeight, 0);
    clearJournal();
    EXPECT_EQ(api.Fg_loadConfig(g.handle(), file("short.mcf").c_str()), 0);
    int startLines = 0;
    for (const Write& w : readJournal()) {
        if (!w.name.ends_with("LineAddrGen_StartLine")) continue;
        ++startLines;
        EXPECT_EQ(w.value.find('-'), std::string::npos) << w.value;
        EXPECT_EQ(w.value.find("4294967295"), std::string::npos) << w.value;
    }
    EXPECT_GT(startLines, 0);
    if (described->minimum <= 1) EXPECT_NE(getInt(api, g, kTapGeometry, 0), 17826320);  // the two-zone code was refused
    else EXPECT_EQ(getInt(api, g, kSensorHeight, 0), heightBefore);
}

// Of the clear actions and the software trigger, the defaults carry out only the clear of
// the input pulse counter, once per port.
TEST_P(ConfigAreaKeys, DefaultsClearOnlyTheInputPulseCounter) {
    AppletApi api{appletPath(GetParam()->name)};
    clearJournal();
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    const std::string trigger = "Device1_Process" + std::to_string(GetParam()->triggerProcess) + "_Trigger_";
    const struct {
        const char* design;  // {p}: the port
        int writes;          // per port
    } cases[] = {
        {"TriggerCam{p}_InputStatistics_ClearPulses_Mode", 1},
        {"TriggerCam{p}_InputStatistics_ClearMinMax_Value", 0},
        {"TriggerCam{p}_OutputStatistics_ClearPulses_Mode", 0},
        {"Monitoring_ClearOverrideCam{p}_Mode", 0},
        {"Monitoring_ClearMissingFrame_Cam{p}_Mode", 0},
        {"TriggerCam{p}_TriggerMode_SoftwareTrigger_Mode", 0},
    };
    for (const auto& c : cases) {
        for (int port = 0; port < GetParam()->ports; ++port) {
            std::string design = trigger + c.design;
            design.replace(design.find("{p}"), 3, std::to_string(port));
            int writes = 0;
            for (const SimHostWrite& w : journalEntries()) writes += design == w.name;
            EXPECT_EQ(writes, c.writes) << design;
        }
    }
}

TEST(ConfigDefaults, StartValuesPerPort) {
    const std::string rgb = vexa::facts::appletOfColour("dual_line", "rgb").name;
    const std::string bayer = vexa::facts::appletOfColour("dual_line", "bayer").name;
    struct Case {
        std::string applet;
        int id;
        ValueForm form;
        int port;
        double start;    // with init flag bit 0 set
        double defaults;
    } cases[] = {
        {kGray, kLineTriggerDelay, ValueForm::Double, 0, 0.112, 0.0},
        {kGray, kImgTriggerDebouncing, ValueForm::Double, 1, 0.0, 0.112},
        {kGray, 96, ValueForm::Double, 1, 200.0, 200.0},
        {kGray, 10030, ValueForm::Double, 0, 19.0, 19.0},
        {kGray, 14041, ValueForm::Int32, 0, 2000, 2000},
        {kGray, 14041, ValueForm::Int32, 1, 2010, 2010},
        {rgb, 11011, ValueForm::Int32, 1, 500, 500},
        {rgb, 700, ValueForm::Int32, 0, 2, 2},
        {bayer, 13020, ValueForm::Int32, 1, 2, 2},
    };
    ASSERT_NE(preloadHost(), nullptr);
    for (const Case& c : cases) {
        AppletApi api{appletPath(c.applet)};
        for (int flags : {1, 0}) {
            Grabber g(api, flags);
            ASSERT_TRUE(g.open());
            const double expected = flags == 1 ? c.start : c.defaults;
            if (flags == 0 && !setterRegistered(api, c.id, c.form)) continue;  // not reachable yet
            const double got = c.form == ValueForm::Double ? getDouble(api, g, c.id, c.port)
                                                           : getInt(api, g, c.id, c.port);
            EXPECT_EQ(got, expected) << c.applet << " id " << c.id << " port " << c.port
                                     << " flags " << flags;
        }
    }
}

}  // namespace
