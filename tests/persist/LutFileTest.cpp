#include "FileLock.h"
#include "LutFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

LutTable ramp(uint32_t n, int32_t scale, int32_t id = 3) {
    LutTable t;
    t.id = id;
    t.nrOfElements = n;
    for (uint32_t i = 0; i < n; ++i) t.values.push_back(static_cast<int32_t>(i) * scale + 5);
    return t;
}

TEST(PersistLutFile, GrayFormRoundTrips) {
    TempDir dir;
    const std::string path = dir.file("gray.lut");
    LutFile f;
    ASSERT_EQ(f.writeGrayLut(path.c_str(), ramp(4096, 3)), 0);
    const std::string text = readFile(path);
    EXPECT_TRUE(text.starts_with(
              "# Lut data file v1.1\r\n\r\n\r\n\r\n[gray]\r\n\r\nid=3;\r\nnrOfElements=4096;\r\n"
              "format=0;\r\nnumber=0;\r\n0,5;\r\n1,8;\r\n"));
    EXPECT_TRUE(text.ends_with("4095,12290;\r\n"));

    LutTable back;
    ASSERT_EQ(f.readLutSection(path.c_str(), back, "[gray]", 12290), 0);
    EXPECT_EQ(back.id, 3);
    EXPECT_EQ(back.nrOfElements, 4096u);
    EXPECT_EQ(back.format, 0);
    EXPECT_EQ(back.number, 0);
    EXPECT_EQ(back.values, ramp(4096, 3).values);
}

TEST(PersistLutFile, RgbFormKeepsEachChannelsOwnCount) {
    TempDir dir;
    const std::string path = dir.file("rgb.txt");
    LutFile f;
    LutTable red = ramp(8, 1, 1), green = ramp(4, 2, 2), blue = ramp(6, 3, 3);
    blue.format = 7;
    blue.number = 200;
    ASSERT_EQ(f.writeRgbLut(path.c_str(), red, green, blue), 0);
    EXPECT_TRUE(readFile(path).starts_with("# Lut data file v1.1\r\n\r\n[red]\r\n\r\nid=1;\r\n"));
    LutTable r, g, b;
    ASSERT_EQ(f.readRgbLut(path.c_str(), r, g, b, 255), 0);
    EXPECT_EQ(r.values, red.values);
    EXPECT_EQ(g.values, green.values);
    EXPECT_EQ(b.values, blue.values);
    EXPECT_EQ(g.id, 2);
    EXPECT_EQ(b.format, 7);
    EXPECT_EQ(b.number, 200);
}

TEST(PersistLutFile, KneeFormsRoundTrip) {
    TempDir dir;
    LutFile f;
    KneeLutTable one{{0.5, -1.25, 1e-7}, 3};
    const std::string v10 = dir.file("knee10.lut");
    ASSERT_EQ(f.writeKneeLut(v10.c_str(), one, "[knee]"), 0);
    EXPECT_EQ(readFile(v10), "# KneeLut data file v1.0\r\n\r\n[knee]\r\n\r\n"
                                  "0,0.500000000000;\r\n1,-1.250000000000;\r\n2,0.000000100000;\r\n");
    KneeLutTable back{{}, 3};
    ASSERT_EQ(f.readKneeSection(v10.c_str(), back, "[knee]"), 0);
    EXPECT_EQ(back.values, one.values);

    const std::string v11 = dir.file("knee11.lut");
    KneeLutTable r{{1, 2}, 2}, g{{3, 4}, 2}, b{{5, 6}, 2};
    ASSERT_EQ(f.writeRgbKneeLut(v11.c_str(), r, g, b), 0);
    KneeLutTable r2{{}, 2}, g2{{}, 2}, b2{{}, 2};
    ASSERT_EQ(f.readRgbKneeLut(v11.c_str(), r2, g2, b2), 0);
    EXPECT_EQ(r2.values, r.values);
    EXPECT_EQ(g2.values, g.values);
    EXPECT_EQ(b2.values, b.values);
}

TEST(PersistLutFile, ReaderCases) {
    struct Case {
        const char* what;
        const char* content;
        int rc;
        std::vector<int32_t> values;
    } cases[] = {
        {"fewer entry lines than nrOfElements", "[gray]\nnrOfElements=4;\n0,7;\n1,8;\n", 0, {7, 8, 0, 0}},
        {"more entry lines than nrOfElements", "[gray]\nnrOfElements=2;\n0,7;\n1,8;\n2,9999;\n", 0, {7, 8}},
        {"entries in any order", "[gray]\r\nnrOfElements=3;\r\n2,9;\r\n0,7;\r\n1,8;\r\n", 0, {7, 8, 9}},
        {"missing nrOfElements", "[gray]\nid=3;\n0,7;\n", 0, {}},
        {"empty nrOfElements", "[gray]\nnrOfElements=;\n0,7;\n", 0, {}},
        {"entry without a value", "[gray]\nnrOfElements=2;\n0,;\n1,5;\n", 0, {0, 5}},
        {"entries of the next section are not taken", "[gray]\nnrOfElements=2;\n0,1;\n[red]\n1,2;\n", 0, {1, 0}},
        {"a line holding the section name among other text is no section line",
         "# from [gray]\nnrOfElements=1;\n0,9;\n [gray]\t\r\nnrOfElements=2;\n0,7;\n1,8;\n", 0, {7, 8}},
        {"negative nrOfElements", "[gray]\nnrOfElements=-1;\n", -5001, {}},
        {"nrOfElements above the reader's bound", "[gray]\nnrOfElements=1048577;\n", -5001, {}},
        {"no section", "nrOfElements=2;\n0,1;\n", -5001, {}},
        {"entries up to the maximum", "[gray]\nnrOfElements=2;\n0,0;\n1,255;\n", 0, {0, 255}},
        {"entry above the maximum", "[gray]\nnrOfElements=2;\n0,255;\n1,256;\n", -5001, {}},
        {"negative entry", "[gray]\nnrOfElements=2;\n0,-1;\n1,5;\n", -5001, {}},
        {"entry beyond 32 bits", "[gray]\nnrOfElements=1;\n0,4294967296;\n", -5001, {}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("case.lut");
        writeFile(path, c.content);
        LutTable t = ramp(3, 1);
        LutFile f;
        EXPECT_EQ(f.readLutSection(path.c_str(), t, "[gray]", 255), c.rc) << c.what;
        EXPECT_EQ(t.values, c.values) << c.what;
        if (c.rc == 0) {
            EXPECT_EQ(t.nrOfElements, c.values.size()) << c.what;
        }
    }
    LutTable t;
    LutFile f;
    EXPECT_FALSE(LutFile::exists(dir.file("none.lut").c_str()));
    EXPECT_EQ(f.readLutSection(dir.file("none.lut").c_str(), t, "[gray]", 255), -1);
}

// A section replaces the first min(nrOfElements, N) entries of the table: a short one
// leaves the rest, a long one's entries beyond N are neither used nor checked against the
// maximum; an entry outside it among the first N refuses the file.
TEST(PersistLutFile, ApplyReplacesTheEntriesBothHold) {
    TempDir dir;
    const std::string path = dir.file("rgb.lut");
    LutFile f;
    ASSERT_EQ(f.writeRgbLut(path.c_str(), ramp(2, 10), ramp(5, 10), ramp(10, 10)), 0);
    std::vector<int32_t> lut = {100, 101, 102, 103, 104};
    EXPECT_EQ(f.applyLutSection(path.c_str(), "[red]", lut, 255), 0);
    EXPECT_EQ(lut, (std::vector<int32_t>{5, 15, 102, 103, 104}));
    EXPECT_EQ(f.applyLutSection(path.c_str(), "[green]", lut, 255), 0);
    EXPECT_EQ(lut, (std::vector<int32_t>{5, 15, 25, 35, 45}));
    std::vector<int32_t> before = {1, 2, 3, 4, 5};
    lut = before;
    EXPECT_EQ(f.applyLutSection(path.c_str(), "[blue]", lut, 255), 0);  // ten entries
    EXPECT_EQ(lut, (std::vector<int32_t>{5, 15, 25, 35, 45}));
    lut = before;
    EXPECT_EQ(f.applyLutSection(path.c_str(), "[blue]", lut, 45), 0);  // 55 .. 95 beyond the table
    EXPECT_EQ(lut, (std::vector<int32_t>{5, 15, 25, 35, 45}));
    lut = before;
    EXPECT_EQ(f.applyLutSection(path.c_str(), "[green]", lut, 44), -5001);  // 45 above the maximum
    EXPECT_EQ(lut, before);
}

// Files written by hand or by other editors: blanks around keys, "=", "," and values, a
// byte order mark, text after a section line and other section lines inside a table's.
TEST(PersistLutFile, HandWrittenFilesReadAsWritten) {
    struct Case {
        const char* what;
        std::string content;
        std::vector<int32_t> values;
    } cases[] = {
        {"blanks around the key and =", "[gray]\n nrOfElements = 3 ;\n0,7;\n1,8;\n2,9;\n", {7, 8, 9}},
        {"tab before the key", "[gray]\n\tnrOfElements=2;\n0,7;\n1,8;\n", {7, 8}},
        {"blanks around index and value", "[gray]\nnrOfElements=3;\n 0,7;\n1 , 8 ;\n\t2,\t9;\n", {7, 8, 9}},
        {"byte order mark", "\xEF\xBB\xBF[gray]\r\nnrOfElements=2;\r\n0,7;\r\n1,8;\r\n", {7, 8}},
        {"text after the section line", "[gray] ; from the camera\nnrOfElements=2;\n0,7;\n1,8;\n", {7, 8}},
        {"another section inside", "[gray]\nnrOfElements=3;\n0,7;\n[note]\n1,8;\n [x] y\n2,9;\n", {7, 8, 9}},
        {"a channel section ends it", "[gray]\nnrOfElements=3;\n0,7;\n  [red]\n1,8;\n", {7, 0, 0}},
        {"keys of another section inside are not the table's", "[gray]\nnrOfElements=2;\n[red]\nnrOfElements=3;\n", {0, 0}},
        {"an index with other text is no entry", "[gray]\nnrOfElements=2;\n0,7;\nx1,8;\n1x,9;\n", {7, 0}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("hand.lut");
        writeFile(path, c.content);
        LutTable t;
        EXPECT_EQ(LutFile().readLutSection(path.c_str(), t, "[gray]", 255), 0) << c.what;
        EXPECT_EQ(t.values, c.values) << c.what;
    }
}

// A path that is no regular file is not read, without waiting for a writer or reading
// without end; neither is a file with a line longer than the reader's longest.
TEST(PersistLutFile, OnlyRegularFilesOfBoundedLinesAreRead) {
    TempDir dir;
    std::vector<std::pair<std::string, bool>> cases;
    for (const std::string& path : irregularFiles(dir.path, ".lut")) cases.emplace_back(path, false);
    ASSERT_EQ(cases.size(), 4u);
    const std::string table = "[gray]\nnrOfElements=2;\n0,7;\n1,8;\n";
    writeFile(dir.file("at.lut"), "# twenty characters.\n" + table);
    writeFile(dir.file("over.lut"), "# twenty characters..\n" + table);
    writeFile(dir.file("overcrlf.lut"), table + "1,000000000000000008;\r\n");
    writeFile(dir.file("atcrlf.lut"), table + "1,00000000000000008;\r\n");
    for (const char* name : {"at.lut", "atcrlf.lut"}) cases.emplace_back(dir.file(name), true);
    for (const char* name : {"over.lut", "overcrlf.lut"}) cases.emplace_back(dir.file(name), false);
    for (const auto& [path, read] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(LutFile::exists(path.c_str()), read || path.find("over") != std::string::npos);
        LutFile f(20);
        LutTable t = ramp(2, 1);
        EXPECT_EQ(f.readLutSection(path.c_str(), t, "[gray]", 255), read ? 0 : -1);
        EXPECT_EQ(t.values, read ? (std::vector<int32_t>{7, 8}) : std::vector<int32_t>{});
        std::vector<int32_t> lut = {1, 2};
        EXPECT_EQ(f.applyLutSection(path.c_str(), "[gray]", lut, 255), read ? 0 : -1);
        EXPECT_EQ(lut, read ? (std::vector<int32_t>{7, 8}) : (std::vector<int32_t>{1, 2}));
    }
}

// Several sections come from one reading of the file; one bad section changes no table.
TEST(PersistLutFile, ApplyingSeveralSectionsChangesAllOrNone) {
    TempDir dir;
    const std::string path = dir.file("rgb.lut");
    LutFile f;
    ASSERT_EQ(f.writeRgbLut(path.c_str(), ramp(3, 1), ramp(3, 2), ramp(3, 3)), 0);
    std::vector<int32_t> r(3, -1), g(3, -1), b(3, -1);
    std::vector<int32_t>* const luts[] = {&r, &g, &b};
    const std::string_view sections[] = {"[red]", "[green]", "[blue]"};
    EXPECT_EQ(f.applyLutSections(path.c_str(), sections, luts, 255), 0);
    EXPECT_EQ(r, ramp(3, 1).values);
    EXPECT_EQ(g, ramp(3, 2).values);
    EXPECT_EQ(b, ramp(3, 3).values);
    const std::vector<int32_t> before = {1, 2, 3};
    r = g = b = before;
    EXPECT_EQ(f.applyLutSections(path.c_str(), sections, luts, 10), -5001);  // blue's 11 above
    EXPECT_EQ(r, before);
    EXPECT_EQ(g, before);
    EXPECT_EQ(b, before);
}

// A file is read under a shared lock: while a save in place holds the file (under the
// exclusive lock) a load waits, and takes the whole new table once the save is done; a save
// that holds it longer than the lock's wait leaves the file unread and the table unchanged.
TEST(PersistLutFile, ALoadWaitsForASaveInPlaceWithinTheLocksWait) {
    TempDir dir;
    const std::string path = dir.file("locked.lut");
    const std::string before = "[gray]\nnrOfElements=4;\n0,1;\n1,1;\n2,1;\n3,1;\n",
                      after = "[gray]\nnrOfElements=4;\n0,22;\n1,22;\n2,22;\n3,22;\n";
    writeFile(path, before);
    std::vector<int32_t> lut(4, 0);
    const auto load = [&] { return LutFile().applyLutSection(path.c_str(), "[gray]", lut, 255); };
    EXPECT_EQ(loadDuringSaveInPlace(path, after, load), std::pair(true, 0));
    EXPECT_EQ(lut, (std::vector<int32_t>{22, 22, 22, 22}));
    const auto [answer, took] = loadWhileLocked(path, load);
    EXPECT_EQ(answer, -1);
    EXPECT_GE(took, vexa::templates::platform::kFileLockWait);
    EXPECT_EQ(lut, (std::vector<int32_t>{22, 22, 22, 22}));
}

// Loads racing saves in place of the same file (the file has a second name, so the
// platform's file writer writes it in place): every table a load takes is one whole version.
// A save that holds the file longer than the lock's wait (a slow sync on a busy disk) makes
// the load give up, with the table untouched.
TEST(PersistLutFile, LoadsRacingSavesInPlaceTakeWholeVersions) {
    TempDir dir;
    const std::string path = dir.file("raced.lut");
    const LutTable versions[] = {ramp(1 << 16, 1), ramp(1 << 16, 3)};
    ASSERT_EQ(LutFile().writeGrayLut(path.c_str(), versions[0]), 0);
    ASSERT_EQ(::link(path.c_str(), dir.file("second.lut").c_str()), 0);
    // Each save starts with a load (the saver waits for the one before to end, so that no
    // load waits behind saves without end).
    std::atomic<bool> done{false};
    std::atomic<int> loads{0};
    std::thread saver([&] {
        LutFile writer;
        for (int n = 1; !done; ++n) {
            const int before = loads;
            writer.writeGrayLut(path.c_str(), versions[n % 2]);
            while (!done && loads == before) std::this_thread::yield();
        }
    });
    const std::vector<int32_t> untouched(1 << 16, -1);
    int torn = 0, refused = 0;
    for (; loads < 300; ++loads) {
        std::vector<int32_t> lut = untouched;
        const int rc = LutFile().applyLutSection(path.c_str(), "[gray]", lut, 1u << 20);
        refused += rc != 0;
        torn += rc == 0 ? lut != versions[0].values && lut != versions[1].values : lut != untouched;
    }
    done = true;
    saver.join();
    EXPECT_EQ(torn, 0);
    EXPECT_LT(refused, 300);
    EXPECT_EQ(std::filesystem::hard_link_count(path), 2u);  // every save went in place
}

// A file of 16 MiB of empty lines is read, and its table looked for, within 200 MB: the
// reader holds the file in one buffer, not one text per line.
TEST(PersistLutFile, AFileOfEmptyLinesTakesASmallMultipleOfItsSize) {
    TempDir dir;
    const std::string path = dir.file("empty.lut");
    writeFile(path, std::string(std::size_t{16} << 20, '\n'));
    const std::int64_t grown = peakMemoryOf([&] {
        std::vector<int32_t> lut(4096, 0);
        LutFile().applyLutSection(path.c_str(), "[gray]", lut, 4095);
    });
    if (grown < 0) GTEST_SKIP() << "the system tells no peak memory of a process";
    EXPECT_LT(grown, std::int64_t{200} << 20);
}

TEST(PersistLutFile, WriteFailures) {
    TempDir dir;
    LutFile f;
    const std::string bad = dir.file("missing/dir.lut");
    EXPECT_EQ(f.writeGrayLut(bad.c_str(), ramp(2, 1)), -1);
    EXPECT_EQ(f.writeRgbLut(bad.c_str(), ramp(1, 1), ramp(1, 1), ramp(1, 1)), -1);
    const int32_t values[] = {1, 2};
    EXPECT_EQ(f.writeValueList(bad.c_str(), "#\r\n", values, 2), -1);
    EXPECT_EQ(f.writeGrayLut("/dev/full", ramp(4096, 1)), -1); // no regular file
    const std::string ok = dir.file("list.txt");
    ASSERT_EQ(f.writeValueList(ok.c_str(), "# values\r\n", values, 2), 0);
    EXPECT_EQ(readFile(ok), "# values\r\nnrOfElements=2;\r\n0,1;\r\n1,2;\r\n");
}

} // namespace
