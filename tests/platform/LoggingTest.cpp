#include "HubControl.h"
#include "Logging.h"
#include "OsServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace logging = vexa::tools::logging;
namespace platform = vexa::templates::platform;

namespace {

// Null removes the variable, while "" sets it to an empty value; the environment table below needs
// both cases.
void setOrUnset(const char* name, const char* value) {
    if (value == nullptr)
        ::unsetenv(name);
    else
        ::setenv(name, value, 1);
}

// Walks up from the module that contains findInstallDirectory. If that already meets a folder such
// as bin or lib, a folder can be found whatever the variables say, and the tests that rely on them
// skip.
bool walkFindsAFolderForThisProgram() {
    return logging::installDirectoryFromModulePath(
               platform::modulePathOf(reinterpret_cast<const void*>(&logging::findInstallDirectory)))
        .has_value();
}

} // namespace

// ---- Logger -------------------------------------------------------------------------

TEST(PlatformLogger, ThresholdDecidesLevels) {
    // A level passes when it is at least the threshold: 5 stops 4 and lets 5 through, and 0 stops
    // nothing. The largest 32-bit value must pass too, which a signed comparison would get wrong
    // by reading it as -1.
    const struct {
        std::uint32_t threshold;
        std::uint32_t level;
        bool enabled;
    } cases[] = {
        {0, 0, true},  {0, 4, true},  {0, 6, true},  {7, 4, false}, {7, 5, false}, {7, 6, false},
        {7, 7, true},  {5, 4, false}, {5, 5, true},  {5, std::numeric_limits<std::uint32_t>::max(), true},
    };
    for (const auto& c : cases) {
        logging::Logger* logger = logging::createLogger(3, c.threshold);
        EXPECT_EQ(logger->isEnabled(c.level), c.enabled) << c.threshold << " / " << c.level;
        logging::destroyLogger(logger);
    }
    // Destroying null must be accepted.
    logging::destroyLogger(nullptr);
}

TEST(PlatformLogger, SetLevelReplacesTheThreshold) {
    logging::Logger logger(1, 7);
    EXPECT_FALSE(logger.isEnabled(4));
    logger.setLevel(4);
    EXPECT_TRUE(logger.isEnabled(4));
    EXPECT_FALSE(logger.isEnabled(3));
    EXPECT_EQ(logger.handle(), 1u);
}

TEST(PlatformLogger, MutingIsPerThread) {
    logging::Logger logger(1, 0);
    // Asks from a new thread, which has not called setThreadEnabled itself.
    auto enabledElsewhere = [&] {
        bool enabled = false;
        std::thread([&] { enabled = logger.isEnabled(6); }).join();
        return enabled;
    };
    // The call answers the state before it, so a caller can mute and later put back what it found.
    // With threshold 0 each level below would pass, so only the muting can stop them.
    EXPECT_TRUE(logger.setThreadEnabled(false)); // was enabled
    for (std::uint32_t level : {0u, 4u, 6u, 100u})
        EXPECT_FALSE(logger.isEnabled(level)) << level;
    EXPECT_TRUE(enabledElsewhere());
    EXPECT_FALSE(logger.setThreadEnabled(false)); // muting again: was muted, stays muted
    EXPECT_FALSE(logger.isEnabled(6));
    EXPECT_FALSE(logger.setThreadEnabled(true)); // unmutes; was muted
    EXPECT_TRUE(logger.isEnabled(6));
    EXPECT_TRUE(logger.setThreadEnabled(true));
}

TEST(PlatformLogger, MessagesCarryTheThreadIdAndAreBuiltOnlyWhenEnabled) {
    EXPECT_EQ(logging::withThreadId("cannot resolve"),
              "thread-id=" + std::to_string(gettid()) + "|cannot resolve");
    logging::Logger off(0, 7);
    bool built = false;
    // Threshold 7 stops level 6, so the callable that builds the text must not run; a null logger
    // has to behave the same way.
    logging::logIf(&off, 6, [&] {
        built = true;
        return std::string("x");
    });
    EXPECT_FALSE(built);
    logging::logIf(nullptr, 6, [&] {
        built = true;
        return std::string("x");
    });
    EXPECT_FALSE(built);
}

// ---- Installation folder ------------------------------------------------------------

TEST(PlatformInstallDirectory, WalkFromModulePath) {
    // The result is what precedes the matching folder. Names match as a whole and in either case,
    // so BIN counts and library does not. From /opt/X/lib/a/b/grab.so the walk passes b and a,
    // meets lib and yields /opt/X. For /lib/grab.so the answer is an empty string, which is a
    // folder found at the root and differs from nullopt.
    const struct {
        const char* path;
        std::optional<std::string> folder;
    } cases[] = {
        {"/opt/X/Hardware Applets/boardA/grab.so", "/opt/X"},
        {"/opt/X/BIN/grab.so", "/opt/X"},
        {"/opt/X/bIn/grab.so", "/opt/X"},
        {"/opt/X/hardware applets/grab.so", "/opt/X"},
        {"/opt/X/Dll/grab.so", "/opt/X"},
        {"/opt/X/LIB64/grab.so", "/opt/X"},
        {"/opt/X//lib///grab.so", "/opt/X"},
        {"/opt/X/lib/a/b/grab.so", "/opt/X"},
        {"/opt/lib/X/bin/grab.so", "/opt/lib/X"}, // the nearest folder wins
        {"/lib/grab.so", ""},
        {"rel/lib/grab.so", "rel"},
        {"/opt/X/Y/grab.so", std::nullopt},
        {"/opt/library/binaries/grab.so", std::nullopt},
        {"/grab.so", std::nullopt},
        {"grab.so", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logging::installDirectoryFromModulePath(c.path), c.folder) << c.path;
}

TEST(PlatformInstallDirectory, EnvironmentVariables) {
    // VEXADIR5_32 goes before VEXADIR5 unless it is unset or empty. Trailing slashes are cut:
    // "/sdk//" becomes "/sdk", and "/" becomes an empty string that still counts as found.
    const struct {
        const char* dir32;
        const char* dir;
        std::optional<std::string> folder;
    } cases[] = {
        {nullptr, "/sdk//", "/sdk"},
        {"/a", "/b", "/a"},
        {nullptr, "/b/", "/b"},
        {"", "/b", "/b"}, // empty counts as unset
        {"", "", std::nullopt},
        {nullptr, nullptr, std::nullopt},
        {"/", nullptr, ""},
    };
    for (const auto& c : cases) {
        setOrUnset("VEXADIR5_32", c.dir32);
        setOrUnset("VEXADIR5", c.dir);
        EXPECT_EQ(logging::installDirectoryFromEnvironment(), c.folder)
            << (c.dir32 ? c.dir32 : "<unset>") << " / " << (c.dir ? c.dir : "<unset>");
    }
}

// Three lookups in one process: nothing while both variables are unset, then "/first/" with its
// slash cut, then still "/first" although the variable has changed.
TEST(PlatformInstallDirectory, NotFoundIsLookedUpAgainAndFoundIsKept) {
    if (walkFindsAFolderForThisProgram())
        GTEST_SKIP() << "the test program lies below an installation-like folder";
    ::unsetenv("VEXADIR5_32");
    ::unsetenv("VEXADIR5");
    EXPECT_EQ(logging::findInstallDirectory(), std::nullopt);
    ::setenv("VEXADIR5", "/first/", 1);
    EXPECT_EQ(logging::findInstallDirectory(), "/first");
    ::setenv("VEXADIR5", "/second", 1);
    EXPECT_EQ(logging::findInstallDirectory(), "/first");
}

// ---- Logging without a dispatcher ---------------------------------------------------

TEST(PlatformLogging, WithoutDispatcherEveryNameGetsTheDefaultLogger) {
    if (walkFindsAFolderForThisProgram())
        GTEST_SKIP() << "the test program lies below an installation-like folder";
    ::unsetenv("VEXADIR5_32");
    ::unsetenv("VEXADIR5");
    logging::Logging& log = logging::Logging::instance();
    EXPECT_FALSE(log.isAttached());
    logging::Logger* a = log.getLogger("vexa.wrapper.a");
    EXPECT_EQ(a, log.getLogger("vexa.wrapper.b"));
    EXPECT_EQ(a, log.defaultLogger());
    // The default logger has handle 0, and its threshold lies just above 6: levels 4 to 6 are
    // stopped and 7 passes.
    EXPECT_EQ(a->handle(), 0u);
    for (std::uint32_t level : {4u, 5u, 6u})
        EXPECT_FALSE(a->isEnabled(level)) << level;
    EXPECT_TRUE(a->isEnabled(7));
    a->log(6, "dropped"); // nowhere to go; must not fail
    EXPECT_EQ(&logging::Logging::instance(), &log);
}

// ---- Logging with the stand-in dispatcher -------------------------------------------

// Points the installation folder at the build tree, whose bin/ holds the dispatcher, and
// controls that same loaded dispatcher.
class PlatformLoggingWithHub : public ::testing::Test {
protected:
    // VEXADIR5_32 has to go, since it would win over the VEXADIR5 set here. After a skip hub stays
    // null, which does no harm because the test body is not run.
    void SetUp() override {
        if (walkFindsAFolderForThisProgram())
            GTEST_SKIP() << "the test program lies below an installation-like folder";
        ::unsetenv("VEXADIR5_32");
        ::setenv("VEXADIR5", TFH_INSTALL_DIR, 1);
        hub = std::make_unique<HubControl>(TFH_PATH);
        hub->capture(1);
    }

    // A missing attachment is recorded as a failure but does not stop the test. After a detach,
    // use Logging::instance() directly, because this check would then fail.
    logging::Logging& log() {
        logging::Logging& instance = logging::Logging::instance();
        EXPECT_TRUE(instance.isAttached());
        return instance;
    }

    std::unique_ptr<HubControl> hub;
};

TEST_F(PlatformLoggingWithHub, RecordsReachTheDispatcherWithTheLoggersLevel) {
    // Set before the name is first looked up, so the new logger starts at 5: level 4 is stopped
    // and 5 passes.
    hub->setLevel("vexa.wrapper.one", 5);
    logging::Logger* one = log().getLogger("vexa.wrapper.one");
    EXPECT_NE(one, log().defaultLogger());
    EXPECT_EQ(one->handle(), hub->handleOf("vexa.wrapper.one"));
    EXPECT_FALSE(one->isEnabled(4));
    EXPECT_TRUE(one->isEnabled(5));
    EXPECT_EQ(hub->attachedCount(), 1u);

    // The callable supplies only the bare words; logIf puts the thread-id prefix in front, as the
    // captured text shows.
    logging::logIf(one, 6, [] { return std::string("cannot resolve function 'Fg_InitHandle'"); });
    const auto records = hub->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, 6u);
    EXPECT_EQ(records[0].name, "vexa.wrapper.one");
    EXPECT_EQ(records[0].text, "thread-id=" + std::to_string(gettid()) +
                                   "|cannot resolve function 'Fg_InitHandle'");
}

TEST_F(PlatformLoggingWithHub, TwoNamesOnOneHandleShareOneLogger) {
    hub->setLevel("vexa.wrapper.first", 3);
    hub->shareHandle("vexa.wrapper.second", "vexa.wrapper.first");
    logging::Logger* first = log().getLogger("vexa.wrapper.first");
    // Moves the logger to 2 while the dispatcher was given 3 for this name. Looking up the second
    // name must find the same logger and not set it back to 3.
    first->setLevel(2);
    logging::Logger* second = log().getLogger("vexa.wrapper.second");
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->level(), 2u) << "a known handle keeps its logger's level";
    EXPECT_NE(first, log().getLogger("vexa.wrapper.third"));
}

TEST_F(PlatformLoggingWithHub, LevelChangesReachKnownHandlesOnly) {
    logging::Logger* logger = log().getLogger("vexa.wrapper.levels");
    EXPECT_EQ(logger->level(), 0u);
    // The change starts in the dispatcher and must reach a logger handed out earlier: its level
    // goes from 0 to 6, so 5 no longer passes.
    hub->triggerLevelChange(logger->handle(), 6);
    EXPECT_EQ(logger->level(), 6u);
    EXPECT_FALSE(logger->isEnabled(5));
    hub->triggerLevelChange(logger->handle() + 1000, 1); // unknown handle: ignored
    EXPECT_EQ(logger->level(), 6u);
}

TEST_F(PlatformLoggingWithHub, AfterDetachNothingIsSentAndNamesGetTheDefault) {
    // Fetched while still attached, because after the detach the same name yields the default
    // logger.
    logging::Logger* earlier = log().getLogger("vexa.wrapper.detach");
    hub->triggerDetach();
    EXPECT_FALSE(logging::Logging::instance().isAttached());
    EXPECT_EQ(logging::Logging::instance().getLogger("vexa.wrapper.detach"),
              logging::Logging::instance().defaultLogger());
    ASSERT_TRUE(earlier->isEnabled(6)); // the logger stays valid and enabled...
    earlier->log(6, "after detach");
    EXPECT_EQ(hub->capturedCount(), 0u); // ...but the record goes nowhere
}

TEST_F(PlatformLoggingWithHub, HubDefaultLevelAndFileOutputFollowTheEnvironment) {
    // The process id keeps test processes running at the same time apart. A file left behind is
    // removed first, as old lines would spoil the exact comparison below.
    const std::string file = ::testing::TempDir() + "platform_hub_" + std::to_string(getpid()) + ".log";
    std::remove(file.c_str());
    ::setenv("TRACE_FANOUT_HUB_LEVEL", "5", 1);
    ::setenv("TRACE_FANOUT_HUB_FILE", file.c_str(), 1);
    // Both variables are set before this first lookup. No setLevel call is made for the name, so
    // its 5 comes from the environment.
    logging::Logger* logger = log().getLogger("vexa.wrapper.file");
    EXPECT_EQ(logger->level(), 5u);
    // A direct log() call adds no thread-id prefix, so the line holds just the level, the name and
    // these words.
    logger->log(6, "to the file");
    // Read while the dispatcher is still loaded, so the line must have reached the file by the
    // time log() returns.
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "6 vexa.wrapper.file to the file\n");
    std::remove(file.c_str());
}
