#include "LutFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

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
// leaves the rest, a long one's entries beyond N are not used (an entry outside the
// maximum there still refuses it).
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
    EXPECT_EQ(f.applyLutSection(path.c_str(), "[blue]", lut, 94), -5001);  // 95 beyond the table
    EXPECT_EQ(lut, before);
    EXPECT_EQ(f.applyLutSection(path.c_str(), "[green]", lut, 44), -5001);  // 45 above the maximum
    EXPECT_EQ(lut, before);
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
