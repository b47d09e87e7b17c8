/*
 * Connects the applet object to the host library: it loads the library, resolves its functions,
 * opens the grabber and forwards parameter calls to it. bindHostLibrary has to come before
 * initHostHandle, which takes its open functions from the library loaded there. The forwarding
 * methods test the function pointer and the host handle on each call and answer with an error, 0
 * or null when one is missing. Handles, function pointers, the last error and the record of failed
 * writes all live in the one HostBinding. The virtual methods here are defaults that a derived
 * applet class may override.
 */
#include "FgPxWrapper.h"

#include <string>
#include <system_error>

#include "ErrorCodes.h"
#include "Logging.h"
#include "ModuleCells.h"
#include "ParameterInfoBuilderXML.h"

using vexa::tools::logging::logIf;
namespace error = vexa::core::error;

namespace {
// The cast is unchecked: F has to match the real signature of the exported function, since a
// mismatch shows only when the pointer is called.
template <typename F>
F bind(const vexa::templates::platform::DynamicLibrary& library, const char* name) {
    return reinterpret_cast<F>(library.symbol(name));
}
}  // namespace

FgPxWrapper::FgPxWrapper(int slotCount) : host_(std::make_unique<HostBinding>(slotCount)) {}

FgPxWrapper::~FgPxWrapper() = default;

// The logger is looked up on first use and then cached. Two threads may both find the cache empty
// and both look it up; the atomic pointer keeps that from being a data race.
FgPxWrapper::Logger* FgPxWrapper::getLogger() {
    Logger* logger = logger_.load();
    if (logger == nullptr) {
        logger = vexa::tools::logging::Logging::instance().getLogger("vexa.wrapper.FgPxWrapper");
        logger_.store(logger);
    }
    return logger;
}

// A null path is printed as an empty one. Kind "LUT file", path "a.csv" and done "read" give "LUT
// file 'a.csv' cannot be read: " followed by the system's reason.
void FgPxWrapper::logFileFailure(const char* kind, const char* path, const char* done, int error) {
    if (error == 0) return;
    logIf(getLogger(), vexa::tools::logging::LevelUnresolved, [&] {
        return std::string(kind) + " '" + (path != nullptr ? path : "") + "' cannot be " + done + ": " +
               std::generic_category().message(error);
    });
}

int FgPxWrapper::bindHostLibrary(const char* fileName) {
    auto& library = host_->library;
    if (!library.open(fileName)) {
        logIf(getLogger(), vexa::tools::logging::LevelHostMissing,
              [&] { return std::string("error opening dll '") + fileName + "'"; });
        setLastError(error::kBindFailed);
        return error::kBindFailed;
    }
    auto& t = *host_->table;
// One name serves three times: as the table member, as the pointer type with _t appended and as
// the exported symbol. A new entry needs all three spelled alike. A symbol that does not resolve
// raises no error here, so a caller has to test the pointer before using it.
#define VEXA_BIND(name) t.name = bind<name##_t>(library, #name)
    VEXA_BIND(Fg_getAppletId);
    VEXA_BIND(Fg_setParameter);
    VEXA_BIND(Fg_setParameterWithType);
    VEXA_BIND(Fg_getParameter);
    VEXA_BIND(Fg_getParameterWithType);
    VEXA_BIND(Fg_freeParameterStringWithType);
    VEXA_BIND(Fg_saveConfig);
    VEXA_BIND(Fg_loadConfig);
    VEXA_BIND(Fg_Acquire);
    VEXA_BIND(Fg_stopAcquire);
    VEXA_BIND(Fg_getLastPicNumberBlockingEx);
    VEXA_BIND(Fg_getLastPicNumberEx);
    VEXA_BIND(Fg_FreeGrabber);
    VEXA_BIND(Fg_getLastErrorNumber);
    VEXA_BIND(Fg_getStatusEx);
    VEXA_BIND(Fg_AcquireEx);
    VEXA_BIND(Fg_stopAcquireEx);
    VEXA_BIND(Fg_getParameterInfo);
    VEXA_BIND(Fg_AllocShading);
    VEXA_BIND(Fg_FreeShading);
    VEXA_BIND(Shad_SetSubValueLine);
    VEXA_BIND(Shad_SetMultValueLine);
    VEXA_BIND(Shad_SetFixedPatternNoiseLine);
    VEXA_BIND(Shad_GetMaxLine);
    VEXA_BIND(Shad_GetAccess);
    VEXA_BIND(Shad_FreeAccess);
    VEXA_BIND(Shad_WriteActLine);
#undef VEXA_BIND
    host_->getParameterIdByName = bind<Fg_getParameterIdByName_t>(library, "Fg_getParameterIdByName");
    return 0;
}

int FgPxWrapper::initHostHandle(const char* hapName, VexaBoardHandle boardHandle,
                                BitrunAppletHandle appletHandle, int initFlags) {
    auto& library = host_->library;
    host_->initHandleSlaveAware = bind<Fg_InitHandleSlaveAware_t>(library, "Fg_InitHandleSlaveAware");
    host_->initHandle = bind<Fg_InitHandle_t>(library, "Fg_InitHandle");
    host_->startupLastErrorNumber = bind<Fg_getLastErrorNumber_t>(library, "Fg_getLastErrorNumber");

    // Either open function is enough; only the lack of both ends the start-up here.
    if (host_->initHandleSlaveAware == nullptr && host_->initHandle == nullptr) {
        logIf(getLogger(), vexa::tools::logging::LevelHostMissing, [] {
            return std::string(
                "cannot resolve function 'Fg_InitHandle' and/or 'Fg_InitHandleSlaveAware'");
        });
        setLastError(error::kBindFailed);
        return error::kBindFailed;
    }
    // The slave-aware function is preferred. The plain one has no parameter for initFlags, so the
    // flags are dropped when it is used.
    const bool slaveAware = host_->initHandleSlaveAware != nullptr;
    host_->hostHandle = slaveAware
                            ? host_->initHandleSlaveAware(hapName, boardHandle, appletHandle, initFlags)
                            : host_->initHandle(hapName, boardHandle, appletHandle);
    if (host_->hostHandle != nullptr) {
        vexa::core::storeOrGetBoardIndex(boardHandle);
        vexa::core::storeOrGetHapHandle(appletHandle);
        return 0;
    }
    logIf(getLogger(), vexa::tools::logging::LevelBoardOpenFailed, [&] {
        return std::string("error calling '") +
               (slaveAware ? "Fg_InitHandleSlaveAware" : "Fg_InitHandle") + "' (hapName = '" +
               hapName + "')";
    });
    // The failed open left no handle to ask about, so the host is queried with null.
    int code = host_->startupLastErrorNumber != nullptr ? host_->startupLastErrorNumber(nullptr)
                                                        : error::kNotLoaded;
    // No grabber came back: the open has failed even when the host reports no error.
    if (code == 0) code = error::kNotLoaded;
    setLastError(code);
    return code;
}

// A call refused for want of the function or the handle counts as a failed write too. A negative
// dmaIndex reaches the host as a large unsigned number: -1 becomes 4294967295.
int FgPxWrapper::hostSetParameterWithType(int id, const void* value, int dmaIndex, int type) {
    const auto fn = host_->table->Fg_setParameterWithType;
    const int r = fn == nullptr || host_->hostHandle == nullptr
                      ? error::kHostMissing
                      : fn(host_->hostHandle, id, value, static_cast<std::uint32_t>(dmaIndex), type);
    if (r != 0) {
        // The code is stored before the count is raised with release order. A reader that sees the
        // new count therefore also sees this code or a later one, never an older one.
        host_->lastFailedWrite.store(r, std::memory_order_relaxed);
        host_->failedWrites.fetch_add(1, std::memory_order_release);
    }
    return r;
}

FgPxWrapper::FailedWrites FgPxWrapper::failedWrites() const {
    // The count has to be read first: its acquire pairs with the release in
    // hostSetParameterWithType. If another write fails between the two loads, the code may be
    // newer than the count.
    const std::uint32_t count = host_->failedWrites.load(std::memory_order_acquire);
    return {count, host_->lastFailedWrite.load(std::memory_order_relaxed)};
}

int FgPxWrapper::hostGetParameterWithType(int id, void* value, int dmaIndex, int type) {
    const auto fn = host_->table->Fg_getParameterWithType;
    if (fn == nullptr || host_->hostHandle == nullptr) return error::kHostMissing;
    return fn(host_->hostHandle, id, value, static_cast<std::uint32_t>(dmaIndex), type);
}

int FgPxWrapper::hostFreeParameterStringWithType(int id, void* value, int dmaIndex, int type) {
    const auto fn = host_->table->Fg_freeParameterStringWithType;
    if (fn == nullptr || host_->hostHandle == nullptr) return error::kHostMissing;
    return fn(host_->hostHandle, id, value, static_cast<std::uint32_t>(dmaIndex), type);
}

int FgPxWrapper::getPxParameterIdByName(const char* name) {
    const auto fn = host_->getParameterIdByName;
    // Unlike the wrappers above, this answers 0 and not an error code, as ids below 1 mean unknown
    // to the caller.
    if (fn == nullptr || host_->hostHandle == nullptr || name == nullptr) return 0;
    return fn(host_->hostHandle, name);
}

HostParameterInfoNode* FgPxWrapper::hostGetParameterInfo() {
    const auto fn = host_->table->Fg_getParameterInfo;
    if (fn == nullptr || host_->hostHandle == nullptr) return nullptr;
    return fn(host_->hostHandle, 0);
}

// The host's number is only returned; the wrapper's own last error stays as it was.
int FgPxWrapper::queryHostLastError() {
    const auto fn = host_->table->Fg_getLastErrorNumber;
    if (fn == nullptr || host_->hostHandle == nullptr) return error::kHostMissing;
    return fn(host_->hostHandle);
}

// initHostHandle does not store these handles in the binding. The event lookups below read the
// applet handle through getHapHandle, so it has to be set before they are used.
void FgPxWrapper::setBoardAndAppletHandles(VexaBoardHandle boardHandle,
                                           BitrunAppletHandle appletHandle) {
    host_->boardHandle = boardHandle;
    host_->appletHandle = appletHandle;
}

// saveConfig and loadConfig: ConfigSlots.cpp.

// The port's description tree as a GenApi document in the caller's buffer (size query
// with a null buffer); the result is also the last error.
int FgPxWrapper::getParameterInfoXML(VexaGrabber*, int port, char* buffer,
                                     unsigned int* length) {
    // The name comes from the derived class through a virtual call; a null name is passed on as an
    // empty text.
    const char* model = getAppletName();
    const int result = copyParameterInfoXML(getParameterInfoTable(), model ? model : "", port,
                                            buffer, length);
    setLastError(result);
    return result;
}

// Defaults for an applet without shading: the allocation gives null and the other calls
// kNotSupported. They neither call the host's shading functions nor change the last error.
void* FgPxWrapper::allocShading(std::int32_t, std::uint32_t) { return nullptr; }
int FgPxWrapper::freeShading(void*) { return error::kNotSupported; }
int FgPxWrapper::shadSetSubValueLine(void*, std::int32_t, std::int32_t, float) {
    return error::kNotSupported;
}
int FgPxWrapper::shadSetMultValueLine(void*, std::int32_t, std::int32_t, float) {
    return error::kNotSupported;
}
int FgPxWrapper::shadSetFixedPatternNoiseLine(void*, std::int32_t, std::int32_t, std::int32_t) {
    return error::kNotSupported;
}
int FgPxWrapper::shadGetMaxLine(void*) { return error::kNotSupported; }
int FgPxWrapper::shadGetAccess(void*) { return error::kNotSupported; }
int FgPxWrapper::shadFreeAccess(void*) { return error::kNotSupported; }
int FgPxWrapper::shadWriteActLine(void*, std::int32_t) { return error::kNotSupported; }

// The bit position is the descriptor index: a name found at index 5 gives the mask 32. Indices
// without a descriptor or a name are skipped, the first match wins, and 0 means not found.
std::uint64_t FgPxWrapper::getEventMask(const char* name) {
    if (name == nullptr) return 0;
    for (int i = 0; i < 64; ++i) {
        const EventDescriptor* d = bitrun_getEventDescriptor(getHapHandle(), i);
        if (d != nullptr && d->name != nullptr && std::string(d->name) == name) {
            // The one is 64 bits wide because i runs to 63; shifting a 32-bit value that far would
            // be undefined.
            return std::uint64_t{1} << i;
        }
    }
    return 0;
}

// Only a mask with exactly one bit set can match: 32 finds index 5, while 0 or 3 gives null.
const char* FgPxWrapper::getEventName(std::uint64_t mask) {
    for (int i = 0; i < 64; ++i) {
        const EventDescriptor* d = bitrun_getEventDescriptor(getHapHandle(), i);
        if (d != nullptr && mask == (std::uint64_t{1} << i)) return d->name;
    }
    return nullptr;
}
