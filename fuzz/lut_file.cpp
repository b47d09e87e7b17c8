// The LUT file reader: gray, RGB and knee-point sections, and a partial apply.
#include <cstdio>
#include <vector>

#include "FuzzInput.h"
#include "LutFile.h"

// Hands the input to the LUT readers through a file on disk, all five calls sharing one reader
// object; their results are ignored, so a finding shows only as a crash, hang or sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = vexafuzz::writeInput(data, size, ".lut");
    if (path.empty()) return 0;
    {
        LutFile file;
        LutTable gray, red, green, blue;
        file.readLutSection(path.c_str(), gray, "[gray]", 4095);
        file.readRgbLut(path.c_str(), red, green, blue, 255);
        std::vector<int32_t> lut(256, 7);
        file.applyLutSection(path.c_str(), "[gray]", lut, 255);
        KneeLutTable knee, kr, kg, kb;
        knee.count = kr.count = kg.count = kb.count = 16;
        file.readKneeSection(path.c_str(), knee, "[knee]");
        file.readRgbKneeLut(path.c_str(), kr, kg, kb);
    }
    // The inner scope has ended, so the reader and its tables are destroyed before the file is
    // removed.
    std::remove(path.c_str());
    return 0;
}
