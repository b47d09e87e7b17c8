/*
 * Checks how a store of `section::key` settings reads files and takes single values, and which
 * words count as a switched-on value. The file tests write a small file, load it into a store and
 * read it back by full key or by section. The constructor's flags turn on sections and
 * case-sensitive keys. The first flag of load keeps what the store already holds, and the second
 * lets a later value replace an earlier one.
 */
#include "IniSettings.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

class IniSettingsFile : public ::testing::Test {
protected:
    // Named after the running test, so that tests running side by side do not share a file.
    std::string path = ::testing::TempDir() + "inspect_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".conf";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // load reads it.
    void write(const std::string& text) { std::ofstream(path) << text; }
    void TearDown() override { std::remove(path.c_str()); }
};

struct LineCase {
    const char* line;
    const char* key;    // full key expected, or null when nothing is stored
    const char* value;
};

TEST_F(IniSettingsFile, LinesOfTheAppletsSection) {
    // The first equals sign splits the line and a # ends the value. An empty key is stored from a
    // file, although setValue refuses `s::`.
    const LineCase cases[] = {
        {"a = b = c", "s::a", "b = c"},
        {"a=", "s::a", ""},
        {"=x", "s::", "x"},
        {"x = 5 # five", "s::x", "5"},
        {"[x = 1", "s::[x", "1"},
        {"[x", nullptr, nullptr},
        {"no equals sign", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The blanks in the header and the carriage returns must not reach the section name or the
        // values: `a=` has to give an empty text.
        write(std::string("[ s ]\r\n") + c.line + "\r\n");
        IniSettings store(true, true);
        ASSERT_TRUE(store.load(path, false, true));
        if (c.key == nullptr) {
            EXPECT_TRUE(store.getSectionKeys("s").empty());
        } else {
            // An empty value and a missing key both read as an empty text; only `found` tells them
            // apart.
            bool found = false;
            EXPECT_EQ(store.getValue(c.key, &found), c.value);
            EXPECT_TRUE(found);
        }
    }
}

TEST_F(IniSettingsFile, SectionsAreMatchedExactlyAndJoin) {
    write("Key=1\n[grab]\na=1\n[GRAB]\nb=2\n[grab]\nc=3\na=4\n[ ]\nd=5\n");
    IniSettings store(true, true);
    ASSERT_TRUE(store.load(path, true, true));
    EXPECT_EQ(store.getSectionKeys("grab"), (std::set<std::string>{"a", "c"}));
    EXPECT_EQ(store.getSectionKeys("GRAB"), (std::set<std::string>{"b"}));
    EXPECT_EQ(store.getValue("grab::a"), "4");  // the later line wins
    bool found = true;
    EXPECT_EQ(store.getValue("Key", &found), "");
    EXPECT_FALSE(found);
}

TEST_F(IniSettingsFile, KeepAndReplaceFlags) {
    write("[s]\nk=file\nk=second\nnew=1\n");
    IniSettings store(true, true);
    ASSERT_TRUE(store.setValue("s::k", "before"));
    ASSERT_TRUE(store.setValue("s::gone", "x"));
    ASSERT_TRUE(store.load(path, true, false));
    EXPECT_EQ(store.getValue("s::k"), "before");
    EXPECT_EQ(store.getValue("s::new"), "1");

    IniSettings fresh(true, true);
    // Without replacing, a key read earlier from the same file counts as already present.
    ASSERT_TRUE(fresh.load(path, true, false));
    EXPECT_EQ(fresh.getValue("s::k"), "file");  // of two lines, the first wins

    write("# nothing\n");
    ASSERT_TRUE(store.load(path, false, true));
    EXPECT_TRUE(store.getSectionKeys("s").empty());
}

TEST(IniSettings, MissingFileLeavesTheStoreUnchanged) {
    IniSettings store(true, true);
    store.setValue("s::k", "v");
    // The flags ask for the old content to be dropped, yet a failed read must leave it in place.
    EXPECT_FALSE(store.load(::testing::TempDir() + "does-not-exist.conf", false, true));
    EXPECT_EQ(store.getValue("s::k"), "v");
}

// The file is read as every file of the applet is: a fifo no process writes, a device or a
// folder is a file that cannot be read, at once, and so is one with a line longer than
// 2^20 characters; the store keeps what it had. A file with a byte order mark reads.
TEST(IniSettings, OnlyRegularFilesOfBoundedLinesAreRead) {
    TempDir dir;
    std::vector<std::string> unreadable = irregularFiles(dir.path, ".conf");
    ASSERT_EQ(unreadable.size(), 4u);
    // With `k=` the line has 1048578 characters, two over the limit of 1048576.
    writeFile(dir.file("long.conf"), "[s]\nk=" + std::string(std::size_t{1} << 20, 'v') + "\n");
    unreadable.push_back(dir.file("long.conf"));
    for (const std::string& path : unreadable) {
        SCOPED_TRACE(path);
        IniSettings store(true, true);
        store.setValue("s::k", "kept");
        EXPECT_FALSE(store.load(path, false, true));
        EXPECT_EQ(store.getValue("s::k"), "kept");
    }
    writeFile(dir.file("mark.conf"), "\xEF\xBB\xBF[s]\r\nk = on\r\n");
    IniSettings store(true, true);
    ASSERT_TRUE(store.load(dir.file("mark.conf"), false, true));
    EXPECT_EQ(store.getValue("s::k"), "on");
}

TEST(IniSettings, KeyRulesWithAndWithoutSections) {
    IniSettings sections(true, true);
    IniSettings flat(false, true);
    for (const char* key : {"k", "::k", "s::", ""}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(sections.setValue(key, "1"));
        // Without sections any key but the empty one is accepted, even one containing the
        // separator.
        EXPECT_EQ(flat.setValue(key, "1"), std::string(key) != "");
    }
}

TEST(IniSettings, CaseInsensitiveStoreFoldsKeysNotValues) {
    IniSettings store(true, false);
    ASSERT_TRUE(store.setValue("s::k", "Value"));
    bool found = false;
    EXPECT_EQ(store.getValue("S::K", &found), "Value");
    EXPECT_TRUE(found);
    // Keys are folded to upper case, so `k` is listed as `K`.
    EXPECT_EQ(store.getSectionKeys("s"), (std::set<std::string>{"K"}));
}

TEST(SwitchValues, OnWordsIgnoreCaseOnly) {
    for (const char* on : {"yes", "TRUE", "On", "1"}) EXPECT_TRUE(vexa::core::isSwitchValueOn(on)) << on;
    for (const char* off : {"y", "enabled", "", " yes", "2", "off"})
        EXPECT_FALSE(vexa::core::isSwitchValueOn(off)) << off;
}

}  // namespace
