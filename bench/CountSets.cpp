// Runs a fixed number of typed sets of one parameter on one applet, for instruction
// counting with callgrind (bench/count_set_instructions.sh): two runs with different
// counts differ only by the sets, so their difference over the count is the cost of one.
//
//   bench_count_sets <family> <colour> <id> <value a> <value b> <count>
//
// The applet is the family's applet of that colour, loaded with dlopen from lib/ of the
// build tree; the sets alternate between the two values on port 0.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AppletFacts.h"
#include "vexa/host_api.h"

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s <family> <colour> <id> <value a> <value b> <count>\n", argv[0]);
        return 2;
    }
    setenv("TRACE_FANOUT_HUB_LEVEL", "7", 0);  // logging off, as in an installation without a dispatcher
    const std::string lib = std::string(VEXA_BUILD_DIR) + "/lib/";
    const char* name = vexa::facts::appletOfColour(argv[1], argv[2]).name;
    void* host = dlopen((lib + "libgrabhost5.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    void* applet = dlopen((lib + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (host == nullptr || applet == nullptr) {
        std::fprintf(stderr, "cannot load %s or the host stand-in\n", name);
        return 1;
    }
    auto open = reinterpret_cast<decltype(&::Std_entry)>(dlsym(applet, "Std_entry"));
    auto set = reinterpret_cast<decltype(&::Fg_setParameterWithType)>(dlsym(applet, "Fg_setParameterWithType"));
    auto release = reinterpret_cast<decltype(&::Fg_FreeGrabber)>(dlsym(applet, "Fg_FreeGrabber"));
    if (open == nullptr || set == nullptr || release == nullptr) return 1;
    int error = 0;
    void* cell = open(0, &error, 0);
    if (cell == nullptr) {
        std::fprintf(stderr, "Std_entry failed: %d\n", error);
        return 1;
    }
    auto* grabber = reinterpret_cast<VexaGrabber*>(&cell);
    const auto id = static_cast<std::int32_t>(std::atoi(argv[3]));
    const std::int32_t values[2] = {static_cast<std::int32_t>(std::atoi(argv[4])),
                                    static_cast<std::int32_t>(std::atoi(argv[5]))};
    const long count = std::atol(argv[6]);
    int first = 0;
    for (long i = 0; i < count; ++i) {
        const int r = set(grabber, id, &values[i & 1], 0, 2);
        if (r != 0 && first == 0) first = r;
    }
    release(grabber);
    if (first != 0) std::fprintf(stderr, "a set answered %d\n", first);
    return first == 0 ? 0 : 1;
}
