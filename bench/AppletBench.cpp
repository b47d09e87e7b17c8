// Cost of the applets' exported interface on the stand-in host, in ns per call.
//
// Every applet is loaded with dlopen from lib/ of the build tree, as the host loads it.
// The host stand-in keeps its values in a table indexed by id; its journal of set calls
// is filled to its cap before anything is timed, so a set costs the host one table
// write and no allocation: the numbers are the applet's.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppletFacts.h"
#include "vexa/host_api.h"
#include "vexa/sim_control.h"

namespace {

constexpr int32_t kLineDownscale = 24040;  // FG_LINE_DOWNSCALE: one design write
constexpr int32_t kPatternOffset = 200356; // FG_CAMERASIMULATOR_PATTERN_OFFSET: one design write, every applet
constexpr int32_t kWidth = 100;            // FG_WIDTH: several design writes
constexpr int32_t kHapFile = 24108;        // FG_HAP_FILE: a text
constexpr int32_t kDirectDesign = 2000000; // + design id: the design parameter itself
constexpr int32_t kTypeInt32 = 2;
constexpr int32_t kTypeText = 22;
constexpr int kInfoDesignHandle = 0x1040;
constexpr int32_t kJournalCap = 262144;
constexpr const char* kDownscaleDesign = "Device1_Process0_Trigger_Trigger_LineTrgDownscaler";

// The applet most benchmarks open: the gray applet of the dual line-scan family.
const char* grayApplet() { return vexa::facts::appletOfColour("dual_line", "gray").name; }

// The reference applet of every family of the manifest, in manifest order.
std::vector<const vexa::facts::AppletFacts*> familyReferences() {
    std::vector<const vexa::facts::AppletFacts*> out;
    for (const vexa::facts::AppletFacts& a : vexa::facts::applets())
        if (a.isReference()) out.push_back(&a);
    return out;
}

std::string libDir() { return std::string(VEXA_BUILD_DIR) + "/lib"; }

void* hostLibrary() {
    static void* host = dlopen((libDir() + "/libgrabhost5.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return host;
}

template <typename F>
F hostFunction(const char* name) {
    void* host = hostLibrary();
    return host == nullptr ? nullptr : reinterpret_cast<F>(dlsym(host, name));
}

// The exports of one applet library that the benchmarks call.
struct AppletApi {
    decltype(&::Std_entry) Std_entry = nullptr;
    decltype(&::Info) Info = nullptr;
    decltype(&::Fg_setParameterWithType) Fg_setParameterWithType = nullptr;
    decltype(&::Fg_getParameterWithType) Fg_getParameterWithType = nullptr;
    decltype(&::Fg_freeParameterStringWithType) Fg_freeParameterStringWithType = nullptr;
    decltype(&::Fg_getParameterInfoXML) Fg_getParameterInfoXML = nullptr;
    decltype(&::Fg_saveConfig) Fg_saveConfig = nullptr;
    decltype(&::Fg_loadConfig) Fg_loadConfig = nullptr;
    decltype(&::Fg_FreeGrabber) Fg_FreeGrabber = nullptr;

    bool bound() const {
        return Std_entry && Info && Fg_setParameterWithType && Fg_getParameterWithType &&
               Fg_freeParameterStringWithType && Fg_getParameterInfoXML && Fg_saveConfig &&
               Fg_loadConfig && Fg_FreeGrabber;
    }
};

template <typename F>
void bind(void* library, F& slot, const char* name) {
    slot = reinterpret_cast<F>(dlsym(library, name));
}

// Loaded once per applet for the whole run; null when the library cannot be loaded.
const AppletApi* applet(const std::string& name) {
    static std::vector<std::pair<std::string, std::unique_ptr<AppletApi>>> loaded;
    for (auto& [n, api] : loaded)
        if (n == name) return api.get();
    if (hostLibrary() == nullptr) return nullptr;
    void* library = dlopen((libDir() + "/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    auto api = std::make_unique<AppletApi>();
    if (library != nullptr) {
        bind(library, api->Std_entry, "Std_entry");
        bind(library, api->Info, "Info");
        bind(library, api->Fg_setParameterWithType, "Fg_setParameterWithType");
        bind(library, api->Fg_getParameterWithType, "Fg_getParameterWithType");
        bind(library, api->Fg_freeParameterStringWithType, "Fg_freeParameterStringWithType");
        bind(library, api->Fg_getParameterInfoXML, "Fg_getParameterInfoXML");
        bind(library, api->Fg_saveConfig, "Fg_saveConfig");
        bind(library, api->Fg_loadConfig, "Fg_loadConfig");
        bind(library, api->Fg_FreeGrabber, "Fg_FreeGrabber");
    }
    if (library == nullptr || !api->bound()) api.reset();
    loaded.emplace_back(name, std::move(api));
    return loaded.back().second.get();
}

// Fills the host's journal of set calls to its cap: later sets append nothing.
void saturateHostJournal(const AppletApi& api, VexaGrabber* grabber) {
    auto count = hostFunction<simhost_journalCount_t>("simhost_journalCount");
    if (count == nullptr) return;
    int32_t value = 1;
    for (int32_t n = count(); n < kJournalCap; ++n)
        api.Fg_setParameterWithType(grabber, kPatternOffset, &value, 0, kTypeInt32);
}

// One applet object opened on board 0 for the length of a benchmark.
class Opened {
public:
    explicit Opened(benchmark::State& state, const char* name = grayApplet(), int initFlags = 0)
        : api_(applet(name)) {
        if (api_ == nullptr) {
            state.SkipWithError("cannot load the applet or the host stand-in");
            return;
        }
        int error = 0;
        cell_ = api_->Std_entry(0, &error, initFlags);
        if (cell_ == nullptr) {
            state.SkipWithError(("Std_entry failed: " + std::to_string(error)).c_str());
            return;
        }
        saturateHostJournal(*api_, handle());
    }
    ~Opened() {
        if (cell_ != nullptr) api_->Fg_FreeGrabber(handle());
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    bool ok() const { return cell_ != nullptr; }
    const AppletApi& api() const { return *api_; }
    VexaGrabber* handle() { return reinterpret_cast<VexaGrabber*>(&cell_); }

private:
    const AppletApi* api_;
    void* cell_ = nullptr;
};

// A call that failed shows its code in the label instead of aborting the run: a
// parameter whose setter has not landed yet answers -2130 until it does.
void labelResult(benchmark::State& state, int result) {
    if (result != 0) state.SetLabel("error " + std::to_string(result));
}

// Keeps the first failure of a run.
void keep(int& result, int rc) {
    if (result == 0) result = rc;
}

// Sets alternate between two valid values so that every call changes the value.
void typedSet(benchmark::State& state, int32_t id, int32_t a, int32_t b, const char* name = grayApplet()) {
    Opened g(state, name);
    if (!g.ok()) return;
    int result = 0;
    int32_t values[2] = {a, b};
    uint32_t i = 0;
    for (auto _ : state) {
        keep(result, g.api().Fg_setParameterWithType(g.handle(), id, &values[i & 1], 0, kTypeInt32));
        ++i;
    }
    labelResult(state, result);
}

void BM_TypedSet_LineDownscale(benchmark::State& state) { typedSet(state, kLineDownscale, 1, 2); }
BENCHMARK(BM_TypedSet_LineDownscale);

void BM_TypedSet_Width(benchmark::State& state) { typedSet(state, kWidth, 1024, 1028); }
BENCHMARK(BM_TypedSet_Width);

void typedGet(benchmark::State& state, int32_t id, const char* name = grayApplet()) {
    Opened g(state, name);
    if (!g.ok()) return;
    int result = 0;
    int32_t value = 0;
    for (auto _ : state) {
        keep(result, g.api().Fg_getParameterWithType(g.handle(), id, &value, 0, kTypeInt32));
        benchmark::DoNotOptimize(value);
    }
    labelResult(state, result);
}

void BM_TypedGet_ShadowLineDownscale(benchmark::State& state) { typedGet(state, kLineDownscale); }
BENCHMARK(BM_TypedGet_ShadowLineDownscale);

// The plain set and shadow get of one parameter that every applet has, on the
// reference applet of each family (registered in main).
void BM_TypedSet_PatternOffset(benchmark::State& state, const char* name) { typedSet(state, kPatternOffset, 1, 2, name); }
void BM_TypedGet_ShadowPatternOffset(benchmark::State& state, const char* name) { typedGet(state, kPatternOffset, name); }

void BM_TextGetAndRelease(benchmark::State& state) {
    Opened g(state);
    if (!g.ok()) return;
    int result = 0;
    for (auto _ : state) {
        char* text = nullptr;
        const int rc = g.api().Fg_getParameterWithType(g.handle(), kHapFile, &text, 0, kTypeText);
        keep(result, rc);
        if (rc == 0) keep(result, g.api().Fg_freeParameterStringWithType(g.handle(), kHapFile, text, 0, kTypeText));
    }
    labelResult(state, result);
}
BENCHMARK(BM_TextGetAndRelease);

// Baseline: the design write of FG_LINE_DOWNSCALE made on a host grabber of its own,
// opened on the design that the applet loaded.
void BM_Baseline_HostDesignWrite(benchmark::State& state) {
    Opened g(state);
    if (!g.ok()) return;
    auto open = hostFunction<Fg_InitHandle_t>("Fg_InitHandle");
    auto idByName = hostFunction<Fg_getParameterIdByName_t>("Fg_getParameterIdByName");
    auto set = hostFunction<Fg_setParameterWithType_t>("Fg_setParameterWithType");
    auto freeGrabber = hostFunction<Fg_FreeGrabber_t>("Fg_FreeGrabber");
    int32_t design = 0;
    if (!open || !idByName || !set || !freeGrabber ||
        g.api().Info(kInfoDesignHandle, 0, 0, &design, nullptr) != 0 || design <= 0) {
        state.SkipWithError("no host functions or no loaded design");
        return;
    }
    VexaGrabber* host = open("bench", 0, static_cast<BitrunAppletHandle>(design));
    const int id = host != nullptr ? idByName(host, kDownscaleDesign) : 0;
    if (id <= 0) {
        if (host != nullptr) freeGrabber(host);
        state.SkipWithError("cannot open a host grabber on the design");
        return;
    }
    int result = 0;
    int32_t values[2] = {1, 2};
    uint32_t i = 0;
    for (auto _ : state) {
        keep(result, set(host, id, &values[i & 1], 0, kTypeInt32));
        ++i;
    }
    freeGrabber(host);
    labelResult(state, result);
}
BENCHMARK(BM_Baseline_HostDesignWrite);

// The same design write through the applet's direct design-parameter id.
void BM_DirectDesignId_Write(benchmark::State& state) {
    Opened g(state);
    if (!g.ok()) return;
    auto idByName = hostFunction<Fg_getParameterIdByName_t>("Fg_getParameterIdByName");
    auto open = hostFunction<Fg_InitHandle_t>("Fg_InitHandle");
    auto freeGrabber = hostFunction<Fg_FreeGrabber_t>("Fg_FreeGrabber");
    int32_t design = 0;
    if (!idByName || !open || !freeGrabber ||
        g.api().Info(kInfoDesignHandle, 0, 0, &design, nullptr) != 0 || design <= 0) {
        state.SkipWithError("no host functions or no loaded design");
        return;
    }
    // Design ids are those of the design, whatever grabber asks.
    VexaGrabber* host = open("bench", 0, static_cast<BitrunAppletHandle>(design));
    const int id = host != nullptr ? idByName(host, kDownscaleDesign) : 0;
    if (host != nullptr) freeGrabber(host);
    if (id <= 0) {
        state.SkipWithError("design parameter not found");
        return;
    }
    int result = 0;
    int32_t values[2] = {1, 2};
    uint32_t i = 0;
    for (auto _ : state) {
        keep(result, g.api().Fg_setParameterWithType(g.handle(), kDirectDesign + id, &values[i & 1], 0,
                                                  kTypeInt32));
        ++i;
    }
    labelResult(state, result);
}
BENCHMARK(BM_DirectDesignId_Write);

// Std_entry and Fg_FreeGrabber; argument 0: with the defaults written, 1: without.
void BM_OpenAndFree(benchmark::State& state, const char* name) {
    const AppletApi* api = applet(name);
    if (api == nullptr) {
        state.SkipWithError("cannot load the applet or the host stand-in");
        return;
    }
    {
        Opened warm(state, name);  // fills the host's journal
        if (!warm.ok()) return;
    }
    const int flags = static_cast<int>(state.range(0));
    int result = 0;
    for (auto _ : state) {
        void* cell = nullptr;
        int error = 0;
        cell = api->Std_entry(0, &error, flags);
        if (cell == nullptr) {
            result = error != 0 ? error : -1;
            break;
        }
        keep(result, api->Fg_FreeGrabber(reinterpret_cast<VexaGrabber*>(&cell)));
    }
    labelResult(state, result);
}
// One per applet of the manifest, named by its family and name (registered in main).
void registerOpenAndFree() {
    for (const vexa::facts::AppletFacts& a : vexa::facts::applets())
        benchmark::RegisterBenchmark(("BM_OpenAndFree/" + std::string(a.family) + "/" + a.name).c_str(),
                                     BM_OpenAndFree, a.name)
            ->ArgName("withoutDefaults")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}

// The GenApi XML of port 0: the size query and the document (registered in main).
void BM_PortXml(benchmark::State& state, const char* name) {
    Opened g(state, name);
    if (!g.ok()) return;
    int result = 0;
    std::vector<char> buffer;
    for (auto _ : state) {
        unsigned int length = 0;
        int rc = g.api().Fg_getParameterInfoXML(g.handle(), 0, nullptr, &length);
        if (rc == 0) {
            buffer.resize(length);
            rc = g.api().Fg_getParameterInfoXML(g.handle(), 0, buffer.data(), &length);
        }
        keep(result, rc);
        benchmark::DoNotOptimize(buffer.data());
    }
    labelResult(state, result);
}

// Save of a configuration file and its load (registered in main).
void BM_SaveAndLoadConfig(benchmark::State& state, const char* name) {
    Opened g(state, name);
    if (!g.ok()) return;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("vexa_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "bench.mcf").string();
    int result = 0;
    for (auto _ : state) {
        int rc = g.api().Fg_saveConfig(g.handle(), path.c_str());
        if (rc == 0) rc = g.api().Fg_loadConfig(g.handle(), path.c_str());
        keep(result, rc);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    labelResult(state, result);
}

// The cases that every family has, on its reference applet, named by the family.
void registerPerFamily() {
    for (const vexa::facts::AppletFacts* a : familyReferences()) {
        const std::string family = a->family;
        benchmark::RegisterBenchmark(("BM_TypedSet_PatternOffset/" + family).c_str(), BM_TypedSet_PatternOffset, a->name);
        benchmark::RegisterBenchmark(("BM_TypedGet_ShadowPatternOffset/" + family).c_str(), BM_TypedGet_ShadowPatternOffset,
                                     a->name);
        benchmark::RegisterBenchmark(("BM_PortXml/" + family).c_str(), BM_PortXml, a->name)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_SaveAndLoadConfig/" + family).c_str(), BM_SaveAndLoadConfig, a->name)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

// Logging as an installation has it by default: the dispatcher passes no record unless
// TRACE_FANOUT_HUB_LEVEL says otherwise.
int main(int argc, char** argv) {
    setenv("TRACE_FANOUT_HUB_LEVEL", "7", 0);
    registerPerFamily();
    registerOpenAndFree();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
