// An applet-like library in an installation tree T (T/lib/x.so) finds the dispatcher in
// T/bin by walking up from its own file, with no variable set.
#include "DynamicLibrary.h"
#include "HubControl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using vexa::templates::platform::DynamicLibrary;

namespace {

class PlatformEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("VEXADIR5_32");
        ::unsetenv("VEXADIR5");
        ::unsetenv("TRACE_FANOUT_HUB_LEVEL");
        std::string pattern = (fs::temp_directory_path() / "platform_tree_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        tree = pattern;
        fs::create_directories(tree / "lib");
        fs::copy_file(X_LIBRARY_PATH, tree / "lib" / "x.so");
    }

    void TearDown() override {
        std::error_code ignored;
        if (!tree.empty())
            fs::remove_all(tree, ignored);
    }

    void installDispatcher() {
        fs::create_directories(tree / "bin");
        fs::copy_file(TFH_PATH, tree / "bin" / "libtrace-fanout-hub.so");
    }

    // Loads T/lib/x.so and resolves its two functions.
    void loadClient() {
        client = std::make_unique<DynamicLibrary>((tree / "lib" / "x.so").string());
        ASSERT_TRUE(client->isOpen()) << client->errorText();
        client->setUnloadOnDestroy(false); // the logging layer pins it anyway
        logAt6 = reinterpret_cast<int (*)(const char*)>(client->symbol("x_log_at_6"));
        installDirectory =
            reinterpret_cast<int (*)(char*, std::size_t)>(client->symbol("x_install_directory"));
        ASSERT_NE(logAt6, nullptr);
        ASSERT_NE(installDirectory, nullptr);
    }

    fs::path tree;
    std::unique_ptr<DynamicLibrary> client;
    int (*logAt6)(const char*) = nullptr;
    int (*installDirectory)(char*, std::size_t) = nullptr;
};

} // namespace

TEST_F(PlatformEndToEnd, RecordArrivesAtTheDispatcherOfTheTree) {
    installDispatcher();
    HubControl hub((tree / "bin" / "libtrace-fanout-hub.so").string());
    hub.capture(1);
    loadClient();

    char folder[4096] = {};
    ASSERT_EQ(installDirectory(folder, sizeof folder), 1);
    EXPECT_EQ(fs::path(folder), tree);

    EXPECT_EQ(logAt6("hello from x"), 1);
    EXPECT_EQ(hub.attachedCount(), 1u);
    const auto records = hub.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, 6u);
    EXPECT_EQ(records[0].name, "vexa.wrapper.x");
    EXPECT_EQ(records[0].text, "thread-id=" + std::to_string(gettid()) + "|hello from x");

    // The dispatcher raises the level above 6: the call site stops before building text.
    hub.triggerLevelChange(hub.handleOf("vexa.wrapper.x"), 7);
    EXPECT_EQ(logAt6("not sent"), 0);
    EXPECT_EQ(hub.capturedCount(), 1u);
}

TEST_F(PlatformEndToEnd, WithoutDispatcherNothingIsLoggedAndNothingFails) {
    loadClient();
    char folder[4096] = {};
    ASSERT_EQ(installDirectory(folder, sizeof folder), 1);
    EXPECT_EQ(fs::path(folder), tree);
    EXPECT_EQ(logAt6("dropped"), 0);
    EXPECT_EQ(logAt6("dropped again"), 0);
}

TEST_F(PlatformEndToEnd, DispatcherWithoutDescriptorLeavesLoggingOff) {
    // A library of the dispatcher's name that lacks the descriptor: the client library
    // itself, which exports only its two functions.
    fs::create_directories(tree / "bin");
    fs::copy_file(X_LIBRARY_PATH, tree / "bin" / "libtrace-fanout-hub.so");
    loadClient();
    EXPECT_EQ(logAt6("dropped"), 0);
}
