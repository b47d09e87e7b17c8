// The settings file reader ("inspect.conf"): sections on, case-sensitive as the applet
// reads it, and the other modes; then the lookups the applet makes.
#include <cstdio>
#include <string>

#include "FuzzInput.h"
#include "IniSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = vexafuzz::writeInput(data, size, ".conf");
    if (path.empty()) return 0;
    for (int mode = 0; mode < 2; ++mode) {
        IniSettings settings(mode == 0, mode == 0);
        settings.load(path, true, true);
        settings.load(path, true, false);
        for (const std::string& key : settings.getSectionKeys(VEXA_FUZZ_APPLET)) {
            bool found = false;
            vexa::core::isSwitchValueOn(settings.getValue(VEXA_FUZZ_APPLET "::" + key, &found));
        }
        settings.getValue("");
    }
    std::remove(path.c_str());
    return 0;
}
