#pragma once
// Loads an applet library with dlopen, as the host does, and binds its C interface.
// The host stand-in is chosen per process: preloadHost() loads the default
// lib/libgrabhost5.so or lib/hostvariants/<variant>/libgrabhost5.so by path before the
// applet opens "libgrabhost5.so", which then finds the loaded library by its soname.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vexa/host_api.h"
#include "vexa/sim_control.h"

namespace coretest {

inline std::string buildDir() { return VEXA_BUILD_DIR; }

inline std::string libDir() { return buildDir() + "/lib"; }

// True when a host library is already in the process (a test that needs its own host
// variant then skips: every test case is meant to run as a process of its own).
inline bool hostLoaded() { return dlopen("libgrabhost5.so", RTLD_LAZY | RTLD_NOLOAD) != nullptr; }

// Loads the host stand-in by path; an empty variant is the default host. Null on failure.
inline void* preloadHost(const std::string& variant = "") {
    const std::string path = variant.empty()
                                 ? libDir() + "/libgrabhost5.so"
                                 : libDir() + "/hostvariants/" + variant + "/libgrabhost5.so";
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

template <typename F>
F hostFunction(const char* name) {
    void* host = dlopen("libgrabhost5.so", RTLD_LAZY | RTLD_NOLOAD);
    return host == nullptr ? nullptr : reinterpret_cast<F>(dlsym(host, name));
}

// The 32 exports of one applet library.
struct AppletApi {
    void* library = nullptr;
#define VEXA_EXPORT(name) decltype(&::name) name = nullptr;
#include "AppletExports.inc"
#undef VEXA_EXPORT

    explicit AppletApi(const std::string& path) {
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
            return;
        }
#define VEXA_EXPORT(name) name = reinterpret_cast<decltype(name)>(dlsym(library, #name));
#include "AppletExports.inc"
#undef VEXA_EXPORT
    }
};

inline std::string appletPath(const std::string& applet) { return libDir() + "/" + applet + ".so"; }

// One opened applet object: the cell that the grabber handle points to.
class Grabber {
public:
    Grabber(AppletApi& api, int initFlags = 1, VexaBoardHandle board = 0) : api_(api) {
        cell_ = api.Std_entry(board, &error_, initFlags);
    }
    ~Grabber() {
        if (cell_ != nullptr) api_.Fg_FreeGrabber(handle());
    }
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    VexaGrabber* handle() { return reinterpret_cast<VexaGrabber*>(&cell_); }
    bool open() const { return cell_ != nullptr; }
    int error() const { return error_; }
    int lastError() { return api_.Fg_getLastErrorNumber(handle()); }

private:
    AppletApi& api_;
    void* cell_ = nullptr;
    int error_ = 12345;
};

}  // namespace coretest
