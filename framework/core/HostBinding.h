#pragma once
// The applet's binding of the host library: the host functions bound by name, the
// handles of host grabber, board and hardware design, the applet's parameter description
// table and its last error.
#include <atomic>
#include <cstdint>
#include <memory>

#include "DynamicLibrary.h"
#include "ParameterInfoTable.h"
#include "vexa/host_api.h"

// The host library's functions, bound by name at start-up; a name the host lacks leaves
// its entry null, and a null entry is never called.
struct HostFunctionTable {
    Fg_getAppletId_t Fg_getAppletId = nullptr;
    Fg_setParameter_t Fg_setParameter = nullptr;
    Fg_setParameterWithType_t Fg_setParameterWithType = nullptr;
    Fg_getParameter_t Fg_getParameter = nullptr;
    Fg_getParameterWithType_t Fg_getParameterWithType = nullptr;
    Fg_freeParameterStringWithType_t Fg_freeParameterStringWithType = nullptr;
    Fg_saveConfig_t Fg_saveConfig = nullptr;
    Fg_loadConfig_t Fg_loadConfig = nullptr;
    Fg_Acquire_t Fg_Acquire = nullptr;
    Fg_stopAcquire_t Fg_stopAcquire = nullptr;
    Fg_getLastPicNumberBlockingEx_t Fg_getLastPicNumberBlockingEx = nullptr;
    Fg_getLastPicNumberEx_t Fg_getLastPicNumberEx = nullptr;
    Fg_FreeGrabber_t Fg_FreeGrabber = nullptr;
    Fg_getLastErrorNumber_t Fg_getLastErrorNumber = nullptr;
    Fg_getStatusEx_t Fg_getStatusEx = nullptr;
    Fg_AcquireEx_t Fg_AcquireEx = nullptr;
    Fg_stopAcquireEx_t Fg_stopAcquireEx = nullptr;
    Fg_getParameterInfo_t Fg_getParameterInfo = nullptr;
    Fg_AllocShading_t Fg_AllocShading = nullptr;
    Fg_FreeShading_t Fg_FreeShading = nullptr;
    Shad_SetSubValueLine_t Shad_SetSubValueLine = nullptr;
    Shad_SetMultValueLine_t Shad_SetMultValueLine = nullptr;
    Shad_SetFixedPatternNoiseLine_t Shad_SetFixedPatternNoiseLine = nullptr;
    Shad_GetMaxLine_t Shad_GetMaxLine = nullptr;
    Shad_GetAccess_t Shad_GetAccess = nullptr;
    Shad_FreeAccess_t Shad_FreeAccess = nullptr;
    Shad_WriteActLine_t Shad_WriteActLine = nullptr;
};

class HostBinding {
public:
    explicit HostBinding(int slotCount);
    // Unloads the host library, releases the hardware design when its handle is set,
    // frees the function table and the description table, in this order.
    ~HostBinding();
    HostBinding(const HostBinding&) = delete;
    HostBinding& operator=(const HostBinding&) = delete;

    std::unique_ptr<HostFunctionTable> table = std::make_unique<HostFunctionTable>();
    VexaGrabber* hostHandle = nullptr;
    VexaBoardHandle boardHandle = 0;
    BitrunAppletHandle appletHandle = 0;
    vexa::templates::platform::DynamicLibrary library;
    Fg_InitHandleSlaveAware_t initHandleSlaveAware = nullptr;
    Fg_InitHandle_t initHandle = nullptr;
    Fg_getParameterIdByName_t getParameterIdByName = nullptr;
    Fg_getLastErrorNumber_t startupLastErrorNumber = nullptr;
    std::unique_ptr<ParameterInfoTable> parameterInfo;
    std::atomic<int> lastError{0};
    // Writes through the host wrapper that failed: how many, and the last one's code.
    std::atomic<std::uint32_t> failedWrites{0};
    std::atomic<int> lastFailedWrite{0};
};
