#pragma once
// The fixture of the registration tests of a family, one case per applet of the family:
// the stand-ins prepared, a library copy with an inspect.conf beside it, the description
// text of a name (FG_PARAM_DESCR) and the warnings of a start-up.
#include <unistd.h>

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "DesignText.h"
#include "LogCapture.h"

namespace coretest {

// One entry of the catalogue: its index, name and id (-2070: a name without a catalogue id).
struct IndexRow {
    int index;
    const char* name;
    int id;
};

// Where the single-camera applets' registration orders differ by Camera Link interface: the
// pixel clocks, and the debug source after them.
inline const std::map<std::string, std::vector<IndexRow>> kSingleInterfaceRows = {
    {"cl-base", {{33, "FG_CAMERA_LINK_PIXEL_CLOCK", 11013}, {34, "FG_DEBUGSOURCE", 900001}}},
    {"cl-medium",
     {{33, "FG_CAMERA_LINK_PIXEL_CLOCK_X", 11014}, {34, "FG_CAMERA_LINK_PIXEL_CLOCK_Y", 11015},
      {35, "FG_DEBUGSOURCE", 900001}}},
    {"cl-full",
     {{34, "FG_CAMERA_LINK_PIXEL_CLOCK_Y", 11015}, {35, "FG_CAMERA_LINK_PIXEL_CLOCK_Z", 11016},
      {36, "FG_DEBUGSOURCE", 900001}}},
};

class RegistrationFixture : public ::testing::TestWithParam<const vexa::facts::AppletFacts*> {
protected:
    void SetUp() override {
        if (hostLoaded()) GTEST_SKIP() << "needs a process of its own";
        prepareStandIns();
    }
    void TearDown() override {
        simrun_useDesign(nullptr);
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    const vexa::facts::AppletFacts& applet() const { return *GetParam(); }
    int count() const { return static_cast<int>(applet().number("catalogue")); }

    // A copy of the applet library, named `file`, with an inspect.conf beside it.
    std::string copyWithSettings(const std::string& settings, std::string file = "") {
        namespace fs = std::filesystem;
        if (file.empty()) file = std::string(applet().name) + ".so";
        folder_ = fs::path(::testing::TempDir()) / ("registration_settings_" + std::to_string(getpid()));
        fs::create_directories(folder_);
        const fs::path copy = folder_ / file;
        fs::remove(copy);
        fs::copy_file(appletPath(applet().name), copy);
        std::ofstream(folder_ / "inspect.conf") << settings;
        return copy.string();
    }
    // The description text of `name` on a port (FG_PARAM_DESCR), "-" for a name without one.
    static std::string description(AppletApi& api, VexaGrabber* h, const char* name, int port) {
        char buffer[512] = {};
        std::strncpy(buffer, name, sizeof buffer - 1);
        EXPECT_EQ(api.Fg_getParameterWithType(h, 24114, buffer, port, 6), 0) << name;
        return buffer;
    }
    // The level-4 records that begin with `start`, in order.
    static std::vector<std::string> warnings(const LogCapture& log, const std::string& start) {
        std::vector<std::string> out;
        for (const auto& r : log.records())
            if (r.level == 4 && r.text.rfind(start, 0) == 0) out.push_back(r.text);
        return out;
    }

    // Each row's name and id at its index, and its id by name when it has one.
    static void expectRows(AppletApi& api, VexaGrabber* h, const std::vector<IndexRow>& rows) {
        for (const IndexRow& row : rows) {
            SCOPED_TRACE(row.index);
            EXPECT_STREQ(api.Fg_getParameterName(h, row.index), row.name);
            EXPECT_EQ(api.Fg_getParameterId(h, row.index), row.id);
            if (row.id != -2070) {
                EXPECT_EQ(api.Fg_getParameterIdByName(h, row.name), row.id);
            }
        }
    }
    // The direct design-parameter entries of every scalar design parameter of the applet's
    // design, in key order.
    std::vector<std::string> directEntriesOfDesign() const {
        std::vector<std::string> out;
        for (const auto& name : DesignText(applet().name).names("param", true)) out.push_back("DPXA_" + name);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The names registered after the public ones.
    std::vector<std::string> namesAfterThePublicOnes(AppletApi& api, VexaGrabber* h) const {
        std::vector<std::string> out;
        for (int i = count(); i < api.Fg_getNrOfParameter(h); ++i) out.push_back(api.Fg_getParameterName(h, i));
        return out;
    }

    // The warning of a path of the binding list that the design lacks.
    static constexpr const char* kUnresolved = "cannot retrieve PX id for PX parameter: '";

    // Opens the applet on a host that knows none of its names and checks the warnings: one
    // per path of the binding list, in list order, and the applet opens. Returns them.
    std::vector<std::string> bindingWarningsWithoutAnyPath() {
        EXPECT_EQ(simrun_useDesign("vexa-design 1\nname empty\nparam Unrelated id=1\n"), 0);
        LogCapture log;
        EXPECT_TRUE(log.available());
        Grabber g(api);
        EXPECT_TRUE(g.open());
        const auto asked = warnings(log, kUnresolved);
        const auto& names = applet().tables().designParameterNames;
        EXPECT_EQ(asked.size(), applet().count("designParameters"));
        EXPECT_EQ(names.size(), asked.size());
        for (std::size_t i = 0; i < names.size() && i < asked.size(); ++i)
            EXPECT_EQ(asked[i], std::string(kUnresolved) + names[i] + "'") << i;
        return asked;
    }

    AppletApi api{appletPath(GetParam()->name)};

private:
    std::filesystem::path folder_;
};

}  // namespace coretest
