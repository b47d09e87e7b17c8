// The C interface of an applet library. Compiled into every applet library (it reaches
// the applet's tables through vexa::core::appletDefinition()). Every function checks the
// grabber handle and catches everything: an int code becomes the result, any other
// exception becomes error::kInternalFailure, logged at level 6.
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>

#include "AppletInfo.h"
#include "ErrorCodes.h"
#include "FgPxWrapper.h"
#include "Logging.h"
#include "StartUp.h"
#include "vexa/host_api.h"

namespace {

namespace error = vexa::core::error;
constexpr int kStringType = 22;

// The handle's first pointer-sized field holds the applet object. Fg_FreeGrabber sets that field
// to null, so a later call on a handle whose memory still exists is answered like a null handle.
FgPxWrapper* appletOf(VexaGrabber* grabber) {
    return grabber == nullptr ? nullptr : *reinterpret_cast<FgPxWrapper**>(grabber);
}

// Building the text or fetching the logger can itself throw, for example when memory is exhausted.
// That second exception is swallowed, since this runs while another one is being turned into a
// code. Without an applet object the logger is found by the name in the tables.
void logForeign(FgPxWrapper* applet, const char* what) noexcept {
    try {
        auto* logger = applet != nullptr
                           ? applet->getLogger()
                           : vexa::tools::logging::Logging::instance().getLogger(
                                 vexa::core::appletDefinition().tables.info.loggerName);
        vexa::tools::logging::logIf(logger, vexa::tools::logging::LevelHostMissing, [&] {
            return std::string("exception at the applet interface: ") + what;
        });
    } catch (...) {
    }
}

// Classifies the exception in flight; call only inside a catch handler.
int codeOfCurrentException(FgPxWrapper* applet) noexcept {
    // Rethrowing lets one function sort the exception for every catch (...) block here. With no
    // exception in flight, the bare throw would end the process.
    try {
        throw;
    } catch (int code) {
        return code;
    } catch (const std::exception& e) {
        logForeign(applet, e.what());
    } catch (...) {
        logForeign(applet, "unknown exception");
    }
    // Reached after logging an exception that was no int; thrown int codes have already returned
    // above without a log entry.
    return error::kInternalFailure;
}

// Runs body(applet) for a valid handle; answers badHandle otherwise. A failure becomes
// the applet's last error and the result (pointer and mask results answer badHandle).
template <typename R, typename Body>
R withApplet(VexaGrabber* grabber, R badHandle, Body&& body) noexcept {
    // `badHandle` serves twice: as the answer for a missing applet, where there is no object to
    // hold a last error, and as the failure answer of functions that cannot return a code.
    FgPxWrapper* applet = appletOf(grabber);
    if (applet == nullptr) return badHandle;
    try {
        return body(*applet);
    } catch (...) {
        const int code = codeOfCurrentException(applet);
        // For pointer and mask results this is where the reason survives: the caller sees null or
        // 0 and reads the code with Fg_getLastErrorNumber. The object must still be alive here, so
        // a body that deletes it must not throw afterwards.
        applet->setLastError(code);
        // The choice is made at compile time because an int code does not convert to a pointer
        // result; an ordinary if would not compile for those.
        if constexpr (std::is_same_v<R, int>) {
            return code;
        } else {
            return badHandle;
        }
    }
}

// A host function that takes the host handle first: -12 without it; after a negative
// result the last error becomes the host's own.
template <typename Fn, typename... Args>
int forward(FgPxWrapper& applet, Fn fn, Args... args) {
    // The host knows its own handle, not the applet's, so the caller's grabber is replaced by it
    // before the call.
    VexaGrabber* host = applet.getHostHandle();
    if (fn == nullptr || host == nullptr) {
        applet.setLastError(error::kHostMissing);
        return error::kHostMissing;
    }
    const int result = fn(host, args...);
    // The host's result goes back unchanged, while the last error is asked from the host on
    // failure. A result of 7 records 0; a result of -1 records whatever the host reports as its
    // last error.
    applet.setLastError(result < 0 ? applet.queryHostLastError() : 0);
    return result;
}

// The shading slots: the result also becomes the last error.
template <typename Body>
int shading(VexaGrabber* grabber, Body&& body) noexcept {
    // Returned codes are recorded here and thrown ones by withApplet, so both kinds of failure
    // reach the last error. A result of 0 clears an earlier error.
    return withApplet(grabber, error::kBadHandle, [&](FgPxWrapper& a) {
        const int result = body(a);
        a.setLastError(result);
        return result;
    });
}

}  // namespace

extern "C" {

// No applet object is available when start-up fails, so the code goes out through `error`, if
// given, and the log uses the library's own logger. The caller recognises the failure by the null
// result.
void* Std_entry(VexaBoardHandle boardHandle, int* error, int initFlags) {
    try {
        return vexa::core::startApplet(vexa::core::appletDefinition(), boardHandle, error,
                                       initFlags);
    } catch (...) {
        const int code = codeOfCurrentException(nullptr);
        if (error != nullptr) *error = code;
        return nullptr;
    }
}

// Works without a grabber, so a failure is the return value alone and no last error is recorded.
int Info(int32_t query, uint32_t index, int32_t parameter, void* value, const void** address) {
    try {
        return vexa::core::appletInfo(vexa::core::appletDefinition().tables, query, index,
                                      parameter, value, address);
    } catch (...) {
        return codeOfCurrentException(nullptr);
    }
}

int Fg_getAppletId(VexaGrabber* grabber, int32_t word) {
    return withApplet(grabber, error::kBadHandle, [&](FgPxWrapper& a) {
        return forward(a, a.getHostFunctionTable().Fg_getAppletId, word);
    });
}

int Fg_setParameterWithType(VexaGrabber* grabber, int32_t id, const void* value, uint32_t dma,
                            int32_t type) {
    return withApplet(grabber, error::kBadHandle, [&](FgPxWrapper& a) {
        return a.setParameterWithType(id, value, static_cast<int>(dma), type);
    });
}

// For types 3 and 4 the buffer must hold 8 bytes. They are cleared before the getter runs, so a
// failed read leaves zero rather than the caller's old value.
int Fg_getParameterWithType(VexaGrabber* grabber, int32_t id, void* value, uint32_t dma,
                            int32_t type) {
    return withApplet(grabber, error::kBadHandle, [&](FgPxWrapper& a) {
        // A getter that writes fewer bytes leaves the rest of a 64-bit value zero.
        if ((type == 3 || type == 4) && value != nullptr) std::memset(value, 0, 8);
        return a.getParameterWithType(id, value, static_cast<int>(dma), type);
    });
}

int Fg_freeParameterStringWithType(VexaGrabber* grabber, int32_t id, void* value, uint32_t dma,
                                   int32_t type) {
    return withApplet(grabber, error::kBadHandle, [&](FgPxWrapper& a) {
        // Text is the one type with something to free. Other types are refused before the applet
        // is called, and because the code is returned rather than thrown, the last error stays as
        // it was.
        if (type != kStringType) return error::kStringFreeType;
        return a.freeParameterStringWithType(id, value, static_cast<int>(dma), type);
    });
}

int Fg_getNrOfParameter(VexaGrabber* grabber) {
    return withApplet(grabber, error::kBadHandle,
                      [&](FgPxWrapper& a) { return a.getNrOfParameter(); });
}

// Null stands for a bad handle as well as for a thrown failure; with a valid handle the last error
// tells the reason of the latter.
const char* Fg_getParameterName(VexaGrabber* grabber, int32_t index) {
    return withApplet(grabber, static_cast<const char*>(nullptr),
                      [&](FgPxWrapper& a) { return a.getParameterName(index); });
}

int Fg_getParameterId(VexaGrabber* grabber, int32_t index) {
    return withApplet(grabber, error::kBadHandle,
                      [&](FgPxWrapper& a) { return a.getParameterId(index); });
}

int Fg_getParameterIdByName(VexaGrabber* grabber, const char* name) {
    return withApplet(grabber, error::kBadHandle,
                      [&](FgPxWrapper& a) { return a.getParameterIdByName(name); });
}

HostParameterInfoNode* Fg_getParameterInfo(VexaGrabber* grabber, int32_t port) {
    return withApplet(grabber, static_cast<HostParameterInfoNode*>(nullptr),
                      [&](FgPxWrapper& a) -> HostParameterInfoNode* {
                          // The host function is tested but not called: its presence, together
                          // with a host handle, decides whether the applet's own table is handed
                          // out. This null records no last error.
                          if (a.getHostFunctionTable().Fg_getParameterInfo == nullptr ||
                              a.getHostHandle() == nullptr) {
                              return nullptr;
                          }
                          return a.getParameterInfoTable()->getRoot(port);
                      });
}

int Fg_getParameterInfoXML(VexaGrabber* grabber, int32_t port, char* buffer,
                           unsigned int* length) {
    return withApplet(grabber, error::kBadHandle, [&](FgPxWrapper& a) {
        return a.getParameterInfoXML(grabber, port, buffer, length);
    });
}

// The applet sets the last error itself, on success too, so its result is passed straight through.
// The lock is taken inside the applet and held for the whole save.
int Fg_saveConfig(VexaGrabber* grabber, const char* file) {
    return withApplet(grabber, error::kBadHandle,
                      [&](FgPxWrapper& a) { return a.saveConfig(a.getHostHandle(), file); });
}

// A load is not all or nothing: when a design write fails, its code is returned although the other
// keys have been applied.
int Fg_loadConfig(VexaGrabber* grabber, const char* file) {
    return withApplet(grabber, error::kBadHandle,
                      [&](FgPxWrapper& a) { return a.loadConfig(a.getHostHandle(), file); });
}

// A mask of 0 is the answer for a bad handle and for a thrown failure, so callers must not read it
// as an event.
uint64_t Fg_getEventMask(VexaGrabber* grabber, const char* name) {
    return withApplet(grabber, uint64_t{0}, [&](FgPxWrapper& a) { return a.getEventMask(name); });
}

const char* Fg_getEventName(VexaGrabber* grabber, uint64_t mask) {
    return withApplet(grabber, static_cast<const char*>(nullptr),
                      [&](FgPxWrapper& a) { return a.getEventName(mask); });
}

// The arguments after the handle go to the host in its own order; a missing host function or host
// handle gives -12 without any call.
int Fg_AcquireEx(VexaGrabber* grabber, uint32_t dma, int32_t pictureCount, int32_t flags,
                 void* memory) {
    return withApplet(grabber, error::kBadHandle, [&](FgPxWrapper& a) {
        return forward(a, a.getHostFunctionTable().Fg_AcquireEx, dma, pictureCount, flags, memory);
    });
}

int Fg_stopAcquireEx(VexaGrabber* grabber, uint32_t dma, void* memory, int32_t flags) {
    return withApplet(grabber, error::kBadHandle, [&](FgPxWrapper& a) {
        return forward(a, a.getHostFunctionTable().Fg_stopAcquireEx, dma, memory, flags);
    });
}

int Fg_getLastPicNumberEx(VexaGrabber* grabber, uint32_t dma, void* memory) {
    return withApplet(grabber, error::kBadHandle, [&](FgPxWrapper& a) {
        return forward(a, a.getHostFunctionTable().Fg_getLastPicNumberEx, dma, memory);
    });
}

// No lock is taken on this path, so a thread waiting here for a picture does not by itself hold up
// calls on other threads.
int Fg_getLastPicNumberBlockingEx(VexaGrabber* grabber, int32_t picture, uint32_t dma,
                                  int32_t timeout, void* memory) {
    return withApplet(grabber, error::kBadHandle, [&](FgPxWrapper& a) {
        return forward(a, a.getHostFunctionTable().Fg_getLastPicNumberBlockingEx, picture, dma,
                       timeout, memory);
    });
}

int Fg_getStatusEx(VexaGrabber* grabber, int32_t param, int32_t data, uint32_t dma,
                   void* memory) {
    return withApplet(grabber, error::kBadHandle, [&](FgPxWrapper& a) {
        return forward(a, a.getHostFunctionTable().Fg_getStatusEx, param, data, dma, memory);
    });
}

// Error codes and a bad handle share the return value: -2001 may mean that the handle itself was
// not usable.
int Fg_getLastErrorNumber(VexaGrabber* grabber) {
    return withApplet(grabber, error::kBadHandle, [&](FgPxWrapper& a) { return a.getLastError(); });
}

int Fg_FreeGrabber(VexaGrabber* grabber) {
    return withApplet(grabber, error::kBadHandle, [&](FgPxWrapper& a) {
        int result = 0;
        // The host is released first, while the applet that holds its function table and handle
        // still exists. If that call throws, the applet is not deleted and the handle stays
        // usable.
        const auto freeGrabber = a.getHostFunctionTable().Fg_FreeGrabber;
        if (freeGrabber != nullptr && a.getHostHandle() != nullptr) {
            result = freeGrabber(a.getHostHandle());
        }
        // The applet is deleted even when the host reported a failure, whose code is still
        // returned. From here `a` must not be touched, which is why the result sits in a local
        // variable. The handle's own memory has to outlive the object, because its field is
        // cleared afterwards.
        delete &a;
        *reinterpret_cast<FgPxWrapper**>(grabber) = nullptr;
        return result;
    });
}

void* Fg_AllocShading(VexaGrabber* grabber, int32_t set, uint32_t dma) {
    return withApplet(grabber, static_cast<void*>(nullptr), [&](FgPxWrapper& a) {
        // A null returned by the applet records -1 as last error, while a thrown refusal records
        // its own code; the caller gets null in both cases.
        void* result = a.allocShading(set, dma);
        a.setLastError(result == nullptr ? error::kLastErrorAfterNullShading : 0);
        return result;
    });
}

int Fg_FreeShading(VexaGrabber* grabber, void* shadingHandle) {
    return shading(grabber, [&](FgPxWrapper& a) { return a.freeShading(shadingHandle); });
}

int Shad_GetAccess(VexaGrabber* grabber, void* shadingHandle) {
    return shading(grabber, [&](FgPxWrapper& a) { return a.shadGetAccess(shadingHandle); });
}

int Shad_FreeAccess(VexaGrabber* grabber, void* shadingHandle) {
    return shading(grabber, [&](FgPxWrapper& a) { return a.shadFreeAccess(shadingHandle); });
}

// The shared shading path stores whatever number comes back as last error as well, so for this
// getter a result above 0 found there is not a failure code.
int Shad_GetMaxLine(VexaGrabber* grabber, void* shadingHandle) {
    return shading(grabber, [&](FgPxWrapper& a) { return a.shadGetMaxLine(shadingHandle); });
}

int Shad_SetSubValueLine(VexaGrabber* grabber, void* shadingHandle, int32_t x, int32_t channel,
                         float sub) {
    return shading(grabber, [&](FgPxWrapper& a) {
        return a.shadSetSubValueLine(shadingHandle, x, channel, sub);
    });
}

int Shad_SetMultValueLine(VexaGrabber* grabber, void* shadingHandle, int32_t x, int32_t channel,
                          float mult) {
    return shading(grabber, [&](FgPxWrapper& a) {
        return a.shadSetMultValueLine(shadingHandle, x, channel, mult);
    });
}

int Shad_SetFixedPatternNoiseLine(VexaGrabber* grabber, void* shadingHandle, int32_t x,
                                  int32_t channel, int32_t on) {
    return shading(grabber, [&](FgPxWrapper& a) {
        return a.shadSetFixedPatternNoiseLine(shadingHandle, x, channel, on);
    });
}

int Shad_WriteActLine(VexaGrabber* grabber, void* shadingHandle, int32_t line) {
    return shading(grabber,
                   [&](FgPxWrapper& a) { return a.shadWriteActLine(shadingHandle, line); });
}

}  // extern "C"
