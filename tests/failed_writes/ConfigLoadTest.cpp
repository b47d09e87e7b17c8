// A configuration load whose apply pass meets a failed design write answers the host's code
// (also as the last error; of several, the last one), keeps the failed key's value from
// before the load and applies every other key; a value that a setter's own check refuses
// still loads leniently (answer 0).
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AppletSession.h"
#include "TestFiles.h"

using namespace coretest;

namespace {

constexpr int kTimeout = 600;

// The key lines of a configuration file by "<section>/<key>".
std::map<std::string, std::string> keyLines(const std::string& text) {
    std::map<std::string, std::string> lines;
    std::string section;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        if (line.starts_with("[")) section = line;
        else if (const std::size_t eq = line.find('='); eq != std::string::npos && !section.empty())
            lines[section + "/" + line.substr(0, eq)] = line;
    }
    return lines;
}

class ConfigLoadFailure : public AppletSession, public ::testing::WithParamInterface<const vexa::facts::AppletFacts*> {
protected:
    ConfigLoadFailure() : AppletSession({.applet = GetParam()->name, .initFlags = 0}) {}

    std::string save(Grabber& g, const std::string& name) {
        const std::string path = dir.file(name);
        EXPECT_EQ(api->Fg_saveConfig(g.handle(), path.c_str()), 0);
        return readFile(path);
    }

    TempDir dir;
};

}  // namespace

TEST_P(ConfigLoadFailure, FailedDesignWriteAnswersItsCodeAndEveryOtherKeyIsApplied) {
    // The family's key whose one design write the host refuses (its design parameter after
    // the port's prefix).
    const std::string faulty = GetParam()->text("loadFaultKey");
    const std::string design = GetParam()->text("loadFaultDesign");
    const vexa::tables::CatalogueEntry* faultyEntry = GetParam()->tables().findCatalogue(faulty.c_str());
    ASSERT_NE(faultyEntry, nullptr) << faulty;
    // Port A's keys, and those of the applet's last port (port A again in a one-port applet).
    const int last = GetParam()->ports - 1;
    const std::string sectionLast = std::string("[Port ") + static_cast<char>('A' + last) + "]/";
    const std::string keyA = "[Port A]/" + faulty, keyLast = sectionLast + faulty, timeoutLast = sectionLast + "FG_TIMEOUT";
    struct Fault {
        int port;
        std::string design;  // after the port prefix; empty: the file's value is refused instead
        int code;
    };
    struct Case {
        const char* what;
        std::vector<Fault> faults;
        std::vector<std::string> kept;  // keys at their value from before the load
        int answer;
    };
    std::vector<Case> cases = {
        {"one failed write", {{0, design, -4711}}, {keyA}, -4711},
        {"a refused value alone", {{last, "", 0}}, {timeoutLast}, 0},
        {"a refused value after a failed write", {{0, design, -4711}, {last, "", 0}}, {keyA, timeoutLast}, -4711},
    };
    if (last > 0)
        cases.push_back({"failed writes on two ports: the last one", {{0, design, -4711}, {last, design, -4712}},
                         {keyA, keyLast}, -4712});

    // The saved file moves both keys of every port away from the defaults; a file whose
    // timeout is 1 (below its range) on the last port holds a value that its setter refuses.
    for (int port = 0; port <= last; ++port) {
        ASSERT_EQ(set(faultyEntry->id, 5 + port, port), 0);
        ASSERT_EQ(set(kTimeout, 1234 + port, port), 0);
    }
    const std::string saved = save(*grabber, "saved.mcf");
    const auto savedLines = keyLines(saved);
    ASSERT_EQ(savedLines.count(timeoutLast), 1u);
    const std::string timeout = savedLines.at(timeoutLast);
    std::string refusing = saved;
    refusing.replace(refusing.rfind(timeout), timeout.size(), "FG_TIMEOUT=1;");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool refuses = false;
        for (const Fault& f : c.faults) refuses |= f.design.empty();
        writeFile(dir.file("load.mcf"), refuses ? refusing : saved);
        Grabber loader(*api, 0);
        ASSERT_TRUE(loader.open());
        const auto before = keyLines(save(loader, "before.mcf"));

        for (const Fault& f : c.faults)
            if (!f.design.empty()) fail(prefix(f.port) + f.design, f.code);
        EXPECT_EQ(api->Fg_loadConfig(loader.handle(), dir.file("load.mcf").c_str()), c.answer);
        EXPECT_EQ(loader.lastError(), c.answer);
        for (const Fault& f : c.faults)
            if (!f.design.empty()) fail(prefix(f.port) + f.design, 0);

        const auto after = keyLines(save(loader, "after.mcf"));
        ASSERT_EQ(after.size(), savedLines.size());
        for (const auto& [key, line] : savedLines) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), key) != c.kept.end();
            if (kept) {
                EXPECT_NE(before.at(key), line) << key << ": the case would show nothing";
            }
            EXPECT_EQ(after.at(key), kept ? before.at(key) : line) << key;
        }
    }
}

// Every applet whose family names a key for the fault.
INSTANTIATE_TEST_SUITE_P(Config, ConfigLoadFailure, ::testing::ValuesIn([] {
                             std::vector<const vexa::facts::AppletFacts*> out;
                             for (const vexa::facts::AppletFacts& a : vexa::facts::applets())
                                 if (a.find("loadFaultKey") != nullptr) out.push_back(&a);
                             return out;
                         }()),
                         vexa::facts::AppletName());
