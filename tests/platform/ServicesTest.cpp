/*
 * Checks the Linux side of the platform layer: loading shared libraries under Windows-style names,
 * and small helpers for module paths, thread ids, switches, environment variables and folders. The
 * table-driven tests run pairs of input and expected text and print the input on a mismatch. The
 * library tests follow one object through a failed open, a successful open, symbol lookup, a move
 * and a close. They need the build to supply TFH_DIR and TFH_PATH, which point at a real library
 * with known symbols.
 */
#include "DynamicLibrary.h"
#include "OsServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

using vexa::templates::platform::DynamicLibrary;
namespace platform = vexa::templates::platform;

TEST(PlatformDynamicLibrary, NativeNameMapsSystemNames) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"grabhost5.dll", "libgrabhost5.so"},
        {"GRABHOST5.DLL", "libGRABHOST5.so"},
        {"/opt/P/bin/trace-fanout-hub", "/opt/P/bin/libtrace-fanout-hub.so"},
        {"/opt/P/bin/trace-fanout-hub.dll", "/opt/P/bin/libtrace-fanout-hub.so"},
        {"libbitrun.dll", "libbitrun.so"},
        {"libbitrun", "libbitrun.so"},
        {"/opt/v1.2/bin/hub", "/opt/v1.2/bin/libhub.so"}, // a dot in a folder is no extension
        {"relative/dir/x.dll", "relative/dir/libx.so"},
    };
    // The folder stays as it is, a trailing .dll goes in either case, and lib and .so are added
    // where they are absent. So libbitrun.dll becomes libbitrun.so, not liblibbitrun.so, while the
    // case of the rest is kept.
    for (const auto& c : cases)
        EXPECT_EQ(DynamicLibrary::nativeName(c.name), c.expected) << c.name;
}

TEST(PlatformDynamicLibrary, MissingLibraryKeepsTheReason) {
    DynamicLibrary library;
    EXPECT_FALSE(library.open("/nonexistent/folder/missing.dll"));
    EXPECT_FALSE(library.isOpen());
    // Even after a failed open the path holds the mapped name that was tried, so a caller can
    // report it.
    EXPECT_EQ(library.path(), "/nonexistent/folder/libmissing.so");
    EXPECT_NE(library.errorCode(), 0);
    EXPECT_NE(library.errorText().find("libmissing.so"), std::string::npos) << library.errorText();
    EXPECT_EQ(library.symbol("anything"), nullptr);
    EXPECT_EQ(library.handle(), nullptr);
}

TEST(PlatformDynamicLibrary, OpensBySystemNameResolvesSymbolsAndMoves) {
    // The dispatcher as the system names it: the folder and the plain library name.
    DynamicLibrary library(std::string(TFH_DIR) + "/trace-fanout-hub");
    ASSERT_TRUE(library.isOpen()) << library.errorText();
    EXPECT_EQ(library.errorCode(), 0);
    EXPECT_EQ(library.errorText(), "");
    EXPECT_NE(library.symbol("logging_dispatcher_descriptor"), nullptr);
    EXPECT_EQ(library.symbol("no_such_symbol"), nullptr);
    // An object that is already open answers true without looking for the new name; no such file
    // is needed here.
    EXPECT_TRUE(library.open("ignored-while-open.dll"));

    // The source must give up the handle, otherwise two objects would hold the same library and
    // closing one would pull it from under the other.
    DynamicLibrary moved(std::move(library));
    EXPECT_FALSE(library.isOpen());
    EXPECT_TRUE(moved.isOpen());
    EXPECT_NE(moved.symbol("tfh_clear"), nullptr);
    moved.close();
    EXPECT_FALSE(moved.isOpen());
}

TEST(PlatformOsServices, ModulePathOfNamesTheContainingLibrary) {
    DynamicLibrary library(TFH_PATH);
    ASSERT_TRUE(library.isOpen()) << library.errorText();
    const void* inside = library.symbol("tfh_clear");
    const std::string path = platform::modulePathOf(inside);
    // Only the file name is compared, because the folder depends on where the build put the
    // library.
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "libtrace-fanout-hub.so") << path;
    platform::pinModuleOf(inside); // keeps it loaded; must not fail
    EXPECT_EQ(platform::modulePathOf(nullptr), "");
}

TEST(PlatformOsServices, ThreadIdIsTheKernelIdInDecimal) {
    EXPECT_EQ(platform::currentThreadIdText(), std::to_string(gettid()));
    std::string other;
    // The join comes before the comparison, so the write to other is finished. A value cached once
    // for the whole process would fail here.
    std::thread([&] { other = platform::currentThreadIdText(); }).join();
    EXPECT_NE(other, platform::currentThreadIdText());
}

TEST(PlatformOsServices, SwitchValues) {
    const struct {
        const char* value;
        bool on;
    } cases[] = {
        {"yes", true}, {"TRUE", true}, {"On", true},  {"1", true},   {" yes", false},
        {"yes ", false}, {"2", false},  {"y", false}, {"", false},   {"enabled", false},
        {"0", false},  {"off", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::isSwitchOn(c.value), c.on) << '"' << c.value << '"';
}

TEST(PlatformOsServices, EnvironmentValueAndSwitch) {
    ::unsetenv("PLATFORM_TEST_SWITCH");
    EXPECT_FALSE(platform::environmentValue("PLATFORM_TEST_SWITCH").has_value());
    EXPECT_FALSE(platform::environmentSwitchOn("PLATFORM_TEST_SWITCH"));
    ::setenv("PLATFORM_TEST_SWITCH", "", 1);
    // An optional without a value never equals a string, so this also proves that a variable set
    // to empty counts as present, unlike the unset one above.
    EXPECT_EQ(platform::environmentValue("PLATFORM_TEST_SWITCH"), std::string());
    EXPECT_FALSE(platform::environmentSwitchOn("PLATFORM_TEST_SWITCH"));
    ::setenv("PLATFORM_TEST_SWITCH", "Yes", 1);
    EXPECT_EQ(platform::environmentValue("PLATFORM_TEST_SWITCH"), "Yes");
    EXPECT_TRUE(platform::environmentSwitchOn("PLATFORM_TEST_SWITCH"));
    EXPECT_FALSE(platform::environmentValue(nullptr).has_value());
}

TEST(PlatformOsServices, FolderOfAPath) {
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"cam.mcf", "."},  {"/cam.mcf", "/"},         {"sub/cam.mcf", "sub"},
        {"/a/b/c", "/a/b"}, {"./cam.mcf", "."},       {"../up/x", "../up"},
    };
    // A bare name lies in ".", and a file directly under the root keeps "/" instead of an empty
    // folder.
    for (const auto& c : cases)
        EXPECT_EQ(platform::folderOf(c.path), c.folder) << c.path;
}
