// Start-up against the host variants. Each case needs its own process (the host library
// is chosen by the first load); a case that finds another host loaded skips.
#include <cctype>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "AppletFacts.h"
#include "AppletHarness.h"
#include "LogCapture.h"

namespace {
using namespace coretest;
namespace fs = std::filesystem;

// The gray applet of the dual line-scan family, its design file, its settings section
// and the number of its public parameters (direct-access entries come after them).
const vexa::facts::AppletFacts& kGrayFacts = vexa::facts::appletOfColour("dual_line", "gray");
// These constants are initialised from top to bottom and build on one another, so their order
// matters.
const std::string kGray = kGrayFacts.name;
const std::string kGrayHap = kGray + ".hap";
const std::string kGraySection = "[" + kGray + "]\n";
// Indices start at 0, so kPublic is also the index of the first entry registered after the public
// ones.
const int kPublic = static_cast<int>(kGrayFacts.number("catalogue"));

std::string upperCase(std::string text) {
    // std::toupper is undefined for negative values, hence the step through unsigned char.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here also leaves out the test body, but TearDown still runs, which is why it
        // checks for an empty folder.
        if (hostLoaded()) GTEST_SKIP() << "needs a process of its own";
        simrun_reset();
    }
    // A copy of the applet library in a folder of its own (no host beside it), with an
    // optional inspect.conf.
    std::string copyApplet(const std::string& settings = "") {
        // The folder carries the name of the running test, so cases do not share one. Clearing it
        // first matters after an interrupted run: copy_file without an overwrite option fails on
        // an existing target.
        folder = fs::path(::testing::TempDir()) /
                 (std::string("core_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(appletPath(kGray), folder / (kGray + ".so"));
        // Without settings no inspect.conf is created at all; the fifo test needs that name to be
        // free.
        if (!settings.empty()) std::ofstream(folder / "inspect.conf") << settings;
        return (folder / (kGray + ".so")).string();
    }
    void TearDown() override {
        if (!folder.empty()) fs::remove_all(folder);
    }
    // Counts the journal entries of one kind since the last simrun_reset(), for instance how often
    // a design was released.
    int loads(int what) {
        int n = 0;
        for (int i = 0; i < simrun_journalCount(); ++i) {
            SimRunEvent e{};
            simrun_journalEntry(i, &e);
            if (e.what == what) ++n;
        }
        return n;
    }
    fs::path folder;
};

TEST_F(StartUp, HostLibraryMissing) {
    // The copy lies outside the build tree: the variable leads its logging to the
    // dispatcher stand-in of the build tree.
    setenv("VEXADIR5", buildDir().c_str(), 1);
    LogCapture log;
    ASSERT_TRUE(log.available());
    // No preloadHost() here: the host has to be absent both from the process and from the folder
    // of the copy.
    AppletApi api{copyApplet()};
    EXPECT_EQ(api.Std_entry(0, nullptr, 1), nullptr);  // nothing written through null
    int error = 0;
    EXPECT_EQ(api.Std_entry(0, &error, 1), nullptr);
    unsetenv("VEXADIR5");
    EXPECT_EQ(error, -2031);
    // An empty journal shows that the start-up gave up before it touched any design.
    EXPECT_EQ(simrun_journalCount(), 0);
    EXPECT_TRUE(log.contains(6, "error opening dll 'grabhost5.dll'"));
}

TEST_F(StartUp, OnlyInitHandleOpensWithThreeArguments) {
    // The host variant has to be loaded before the applet library, since the first host loaded in
    // the process is the one used.
    ASSERT_NE(preloadHost("no_slave_aware"), nullptr);
    AppletApi api{appletPath(kGray)};
    Grabber g(api, 1);
    ASSERT_TRUE(g.open());
    EXPECT_EQ(g.error(), 0);
    EXPECT_EQ(hostFunction<simhost_lastOpenFlags_t>("simhost_lastOpenFlags")(), -1);
    EXPECT_STREQ(hostFunction<simhost_lastOpenName_t>("simhost_lastOpenName")(),
                 kGrayHap.c_str());
}

// The design is loaded before the missing open functions end the start-up, so the failure path has
// to give it back: one load from memory, one release, nothing left loaded.
TEST_F(StartUp, NeitherOpenFunctionReleasesTheDesign) {
    ASSERT_NE(preloadHost("no_open"), nullptr);
    LogCapture log;
    ASSERT_TRUE(log.available());
    AppletApi api{appletPath(kGray)};
    Grabber g(api);
    EXPECT_FALSE(g.open());
    EXPECT_EQ(g.error(), -2031);
    EXPECT_EQ(loads(SIMRUN_LOAD_MEMORY), 1);
    EXPECT_EQ(loads(SIMRUN_RELEASE), 1);
    EXPECT_EQ(simrun_loadedCount(), 0);
    if (log.available()) {
        EXPECT_TRUE(log.contains(
            6, "cannot resolve function 'Fg_InitHandle' and/or 'Fg_InitHandleSlaveAware'"));
    }
}

TEST_F(StartUp, NoGrabberGivesTheHostErrorOrMinus100) {
    ASSERT_NE(preloadHost(), nullptr);
    auto failOpen = hostFunction<simhost_failOpen_t>("simhost_failOpen");
    ASSERT_NE(failOpen, nullptr);
    LogCapture log;
    ASSERT_TRUE(log.available());
    AppletApi api{appletPath(kGray)};
    // An error set by the host is passed on (-5 stays -5); when the host fails but reports 0, the
    // applet answers -100, so a failed open never looks like error 0.
    for (const auto& [hostError, expected] : {std::pair{-5, -5}, std::pair{0, -100}}) {
        SCOPED_TRACE(hostError);
        // Empties the journal for each pass; otherwise the second pass would count the release of
        // the first as well.
        simrun_reset();
        failOpen(1, hostError);
        Grabber g(api);
        EXPECT_FALSE(g.open());  // never an object without a host grabber
        EXPECT_EQ(g.error(), expected);
        EXPECT_EQ(loads(SIMRUN_RELEASE), 1);
        EXPECT_EQ(simrun_loadedCount(), 0);
    }
    // Ends the forced failure, which is state of the host and not of this fixture.
    failOpen(0, 0);
    if (log.available()) {
        EXPECT_TRUE(log.contains(
            5, "error calling 'Fg_InitHandleSlaveAware' (hapName = '" + kGrayHap + "')"));
    }
}

TEST_F(StartUp, ForcedExternalDesignLoadsTheFile) {
    ASSERT_NE(preloadHost(), nullptr);
    // The runtime resolves the bare file name against the working directory.
    const fs::path work = fs::path(::testing::TempDir()) / "core_external_hap";
    fs::create_directories(work);
    fs::copy_file(buildDir() + "/designs/" + kGrayHap,
                  work / kGrayHap, fs::copy_options::overwrite_existing);
    // The working directory belongs to the whole process, so it is remembered here and put back
    // before the folder is deleted.
    const fs::path previous = fs::current_path();
    fs::current_path(work);
    // The value "0" does not mean off here: the test expects the file to be loaded all the same.
    setenv("__VEXA_FORCE_EXTERNAL_HAP", "0", 1);
    {
        AppletApi api{appletPath(kGray)};
        Grabber g(api);
        EXPECT_TRUE(g.open());
        ASSERT_GE(simrun_journalCount(), 1);
        SimRunEvent e{};
        simrun_journalEntry(0, &e);
        // The first journal entry must already be the load from a file, under the bare name, with
        // no load from memory ahead of it.
        EXPECT_EQ(e.what, SIMRUN_LOAD_FILE);
        EXPECT_STREQ(e.source, kGrayHap.c_str());
    }
    unsetenv("__VEXA_FORCE_EXTERNAL_HAP");
    fs::current_path(previous);
    fs::remove_all(work);
}

TEST_F(StartUp, HostWithoutStatusExStillOpens) {
    ASSERT_NE(preloadHost("no_status_ex"), nullptr);
    AppletApi api{appletPath(kGray)};
    Grabber g(api);
    ASSERT_TRUE(g.open());
    // A host lacking this function does not stop the open; only the call itself fails, and -12 is
    // both returned and kept as the last error.
    EXPECT_EQ(api.Fg_getStatusEx(g.handle(), 0, 0, 0, nullptr), -12);
    EXPECT_EQ(g.lastError(), -12);
}

// The settings file beside the library gives direct design-parameter entries.
TEST_F(StartUp, SettingsFileSwitchesDirectAccess) {
    ASSERT_NE(preloadHost(), nullptr);
    // Of these four entries just the first adds a parameter: "ON" counts in capitals and with a
    // comment behind it. The "off" line, the name the design lacks and the section whose name is
    // in capitals add nothing, hence kPublic + 1 below.
    AppletApi api{copyApplet(kGraySection +
                             "Device1_Process0_Trigger_Trigger_ExsyncPeriod = ON # direct\n"
                             "Device1_Process1_Trigger_Trigger_ExsyncPeriod = off\n"
                             "NoSuchDesignParameter = on\n" +
                             upperCase(kGraySection) +
                             "Device1_Process1_Trigger_Trigger_ExsyncPeriod = on\n")};
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    EXPECT_EQ(api.Fg_getNrOfParameter(h), kPublic + 1);
    EXPECT_STREQ(api.Fg_getParameterName(h, kPublic), "DPXA_Device1_Process0_Trigger_Trigger_ExsyncPeriod");
    // The entry exists although both lookups answer -2070: direct entries have a name but no id of
    // their own, so they are reached by index.
    EXPECT_EQ(api.Fg_getParameterId(h, kPublic), -2070);
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "DPXA_Device1_Process0_Trigger_Trigger_ExsyncPeriod"),
              -2070);
}

// A settings file that cannot be read (a fifo no process writes, which would hang a reader
// waiting for one) leaves the defaults: the applet opens at once, without direct entries;
// like a missing file, it is no error and no message.
TEST_F(StartUp, SettingsFileThatCannotBeReadLeavesTheDefaults) {
    ASSERT_NE(preloadHost(), nullptr);
    // The copy lies outside the build tree: the variable leads its logging to the
    // dispatcher stand-in of the build tree.
    setenv("VEXADIR5", buildDir().c_str(), 1);
    LogCapture log;
    const std::string library = copyApplet();
    // The mode lets the owner read the fifo, so it is the absent writer, not a lack of permission,
    // that the applet has to cope with.
    ASSERT_EQ(::mkfifo((folder / "inspect.conf").c_str(), 0600), 0);
    AppletApi api{library};
    Grabber g(api);
    // The result is kept and asserted only after the variable is unset, so a failed open cannot
    // leave it behind for later code.
    const bool opened = g.open();
    unsetenv("VEXADIR5");
    ASSERT_TRUE(opened);
    EXPECT_EQ(api.Fg_getNrOfParameter(g.handle()), kPublic);
    if (log.available()) {
        for (const auto& r : log.records()) EXPECT_EQ(r.text.find("inspect.conf"), std::string::npos) << r.text;
    }
}

TEST_F(StartUp, EnvironmentSwitchesDirectAccessForEveryDesignParameter) {
    ASSERT_NE(preloadHost(), nullptr);
    setenv("VEXA_ENABLE_DPXA", "TRUE", 1);
    // The file switches this one parameter off while the variable switches all on; finding it in
    // the list below shows that the variable wins.
    AppletApi api{copyApplet(kGraySection +
                             "Device1_Process0_Trigger_Trigger_ExsyncPeriod = off\n")};
    Grabber g(api);
    unsetenv("VEXA_ENABLE_DPXA");
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    const int count = api.Fg_getNrOfParameter(h);
    // More than one extra entry proves that the switch reaches beyond the parameter named in the
    // file.
    EXPECT_GT(count, kPublic + 1);
    bool found = false;
    for (int i = kPublic; i < count; ++i) {
        const char* name = api.Fg_getParameterName(h, i);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::string(name).rfind("DPXA_", 0), 0u) << name;
        found = found || std::string(name) == "DPXA_Device1_Process0_Trigger_Trigger_ExsyncPeriod";
    }
    EXPECT_TRUE(found);
}

TEST_F(StartUp, SwitchValuesOfTheEnvironment) {
    ASSERT_NE(preloadHost(), nullptr);
    AppletApi api{copyApplet()};
    // None of these counts as on, unlike "TRUE" and "Yes" in the neighbouring tests; " yes" fails
    // through its leading blank. Both variables get the value, so either one being accepted would
    // raise the count above kPublic.
    for (const char* value : {"y", "enabled", "", " yes", "2"}) {
        SCOPED_TRACE(value);
        setenv("VEXA_ENABLE_DPXA", value, 1);
        setenv("VEXA_ENABLE_DRA", value, 1);
        Grabber g(api);
        ASSERT_TRUE(g.open());
        EXPECT_EQ(api.Fg_getNrOfParameter(g.handle()), kPublic);
    }
    unsetenv("VEXA_ENABLE_DPXA");
    unsetenv("VEXA_ENABLE_DRA");
}

// Raw register access: register entries after the public ones, widths decide the bytes.
TEST_F(StartUp, RegisterAccess) {
    ASSERT_NE(preloadHost(), nullptr);
    simhw_reset();
    setenv("VEXA_ENABLE_DRA", "Yes", 1);
    AppletApi api{appletPath(kGray)};
    // The 3 is the same number that the simhw_ calls below take first, so pokes and peeks reach
    // the registers of this grabber.
    Grabber g(api, 1, 3);
    unsetenv("VEXA_ENABLE_DRA");
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    EXPECT_EQ(api.Fg_getNrOfParameter(h), kPublic + 3);  // three registers
    EXPECT_STREQ(api.Fg_getParameterName(h, kPublic), "DRA_StatusWord");
    // A register's id is 1000000 plus its number: 1000016 is register 16 and 1000018 is register
    // 18.
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "DRA_StatusWord"), 1000016);
    EXPECT_EQ(api.Fg_getParameterId(h, kPublic + 2), 1000018);

    // Both registers hold the same 64-bit pattern, so a difference between the two reads can come
    // only from their widths.
    simhw_poke(3, 16, 0x1122334455667788ull);
    simhw_poke(3, 18, 0x1122334455667788ull);
    // Starting with all bits set makes untouched bytes visible: after the 32-bit read the upper
    // half is still FFFFFFFF.
    uint64_t value = ~0ull;
    EXPECT_EQ(api.Fg_getParameterWithType(h, 1000016, &value, 0, 2), 0);
    EXPECT_EQ(value, 0xFFFFFFFF55667788ull);  // 32 bits wide: 4 bytes written
    EXPECT_EQ(api.Fg_getParameterWithType(h, 1000018, &value, 0, 2), 0);
    EXPECT_EQ(value, 0x1122334455667788ull);

    const uint64_t written = 0xAABBCCDD01020304ull;
    EXPECT_EQ(api.Fg_setParameterWithType(h, 1000016, &written, 0, 2), 0);
    uint64_t peeked = 0;
    ASSERT_EQ(simhw_peek(3, 16, &peeked), 0);
    EXPECT_EQ(peeked, 0x01020304ull);  // the high word is 0 for a 32-bit register

    simhw_failRegister(16, -77, SIMHOST_FAIL_GET);
    // A marker value: a failed read must leave the caller's variable alone and hand on the
    // register's own error, -77.
    value = 42;
    EXPECT_EQ(api.Fg_getParameterWithType(h, 1000016, &value, 0, 2), -77);
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(g.lastError(), -77);
    // Error 0 lifts the forced failure again.
    simhw_failRegister(16, 0, SIMHOST_FAIL_GET);

    // With register access on, id 2000000 is register 1000000, not a public id.
    EXPECT_NE(api.Fg_getParameterWithType(h, 2000000, &value, 0, 2), -2070);
}

// Event lists of designs written for the case.
std::string designWithEvents(const std::vector<std::pair<std::string, int>>& events) {
    // Events are written in the order of the vector, and that order fixes their masks: the entry
    // at index i is expected at 1 << i, so the third one has mask 4.
    std::string text = "vexa-design 1\nname events\nparam Device1_Process0_Dummy id=1\n";
    for (const auto& [name, kind] : events) text += "event " + name + " kind=" + std::to_string(kind) + "\n";
    return text;
}

TEST_F(StartUp, EventKindDecidesTheNameOfAPort0Mask) {
    ASSERT_NE(preloadHost(), nullptr);
    AppletApi api{appletPath(kGray)};
    // The overflow events sit at indices 2 and 3, so their masks are 4 and 8 for both kinds. For
    // process 0 the kind decides the name given back: with 1 the design's own name, with 0 the
    // public one. Process 1 gives the public name either way.
    for (int kind : {1, 0}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(simrun_useDesign(designWithEvents({{"A", 1},
                                                     {"B", 1},
                                                     {"Device1_Process0_Overflow_Overflow", kind},
                                                     {"Device1_Process1_Overflow_Overflow", kind}})
                                       .c_str()),
                  0);
        Grabber g(api);
        ASSERT_TRUE(g.open());
        auto* h = g.handle();
        EXPECT_EQ(api.Fg_getEventMask(h, "FG_OVERFLOW_CAM0"), 4u);
        EXPECT_STREQ(api.Fg_getEventName(h, 4),
                     kind == 1 ? "Device1_Process0_Overflow_Overflow" : "FG_OVERFLOW_CAM0");
        EXPECT_EQ(api.Fg_getEventMask(h, "Device1_Process0_Overflow_Overflow"), kind == 1 ? 4u : 0u);
        EXPECT_STREQ(api.Fg_getEventName(h, 8), "FG_OVERFLOW_CAM1");
    }
    // Takes back the design set for this case, as the fixture's TearDown does not do it.
    simrun_useDesign(nullptr);
}

TEST_F(StartUp, OnlySixtyFourEventsAreNumbered) {
    ASSERT_NE(preloadHost(), nullptr);
    std::vector<std::pair<std::string, int>> events;
    // The fillers E0 to E62 take indices 0 to 62, which leaves exactly one bit of the 64-bit mask
    // for the next event.
    for (int i = 0; i < 63; ++i) events.push_back({"E" + std::to_string(i), 1});
    events.push_back({"Device1_Process1_Overflow_Overflow", 1});  // index 63
    events.push_back({"Device1_Process0_Overflow_Overflow", 1});  // index 64: never numbered
    ASSERT_EQ(simrun_useDesign(designWithEvents(events).c_str()), 0);
    LogCapture log;
    ASSERT_TRUE(log.available());
    AppletApi api{appletPath(kGray)};
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    // The one must be 64 bits wide before the shift; a plain int cannot be shifted by 63.
    EXPECT_EQ(api.Fg_getEventMask(h, "FG_OVERFLOW_CAM1"), uint64_t{1} << 63);
    EXPECT_EQ(api.Fg_getEventMask(h, "E0"), 1u);
    // An event without a number answers mask 0 with -2070 as the last error, while the applet
    // still opens and logs a level-4 warning.
    EXPECT_EQ(api.Fg_getEventMask(h, "FG_OVERFLOW_CAM0"), 0u);
    EXPECT_EQ(g.lastError(), -2070);
    if (log.available()) {
        EXPECT_TRUE(log.contains(
            4, "cannot retrieve event id for internal event: 'Device1_Process0_Overflow_Overflow'"));
    }
    simrun_useDesign(nullptr);
}

TEST_F(StartUp, ANullEntryEndsTheNumberedEvents) {
    ASSERT_NE(preloadHost(), nullptr);
    std::string text = designWithEvents({{"E0", 1}, {"E1", 1}, {"E2", 1}});
    // The gap takes index 3, behind E0 to E2. E4 and the overflow event would be 4 and 5 if
    // numbering went on past it, which is why 1 << 5 is asked for below.
    text += "event-gap\nevent E4 kind=1\nevent Device1_Process0_Overflow_Overflow kind=1\n";
    ASSERT_EQ(simrun_useDesign(text.c_str()), 0);
    LogCapture log;
    ASSERT_TRUE(log.available());
    AppletApi api{appletPath(kGray)};
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    EXPECT_EQ(api.Fg_getEventMask(h, "E2"), 4u);
    EXPECT_EQ(api.Fg_getEventMask(h, "E4"), 0u);  // beyond the null entry
    EXPECT_EQ(api.Fg_getEventMask(h, "FG_OVERFLOW_CAM0"), 0u);
    EXPECT_EQ(api.Fg_getEventName(h, uint64_t{1} << 5), nullptr);
    // Counted by hand because contains() cannot tell one report from two.
    int reports = 0;
    for (const auto& r : log.records())
        if (r.level == 4 &&
            r.text == "cannot retrieve event id for internal event: 'Device1_Process0_Overflow_Overflow'")
            ++reports;
    EXPECT_EQ(reports, 1);  // bound by the pass of process 0 only
    simrun_useDesign(nullptr);
}

TEST_F(StartUp, ShortEventListNumbersOnlyItsEntries) {
    ASSERT_NE(preloadHost(), nullptr);
    ASSERT_EQ(simrun_useDesign(designWithEvents({{"E0", 1}, {"E1", 0}, {"E2", 1}}).c_str()), 0);
    AppletApi api{appletPath(kGray)};
    Grabber g(api);
    ASSERT_TRUE(g.open());
    EXPECT_EQ(api.Fg_getEventMask(g.handle(), "E2"), 4u);
    // E1 still uses up index 1 although its name is not found, so E2 has mask 4 and not 2.
    EXPECT_EQ(api.Fg_getEventMask(g.handle(), "E1"), 0u);  // kind 0: no runtime name
    // Mask 8 is index 3, the first one past the end of the three-entry list.
    EXPECT_EQ(api.Fg_getEventName(g.handle(), 8), nullptr);
    simrun_useDesign(nullptr);
}

}  // namespace
