#pragma once
// The abstract applet object that the exported C interface drives: 34 virtual
// operations in a fixed order, the host binding, the per-process map of parameter
// descriptions and the raw register access switch. The applet class of every family
// derives from it (FgPxWrapperImpl).
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "HostBinding.h"

class Fg_ConfigFileParser;
namespace vexa::tools::logging {
class Logger;
}

class FgPxWrapper {
public:
    using Logger = vexa::tools::logging::Logger;

    explicit FgPxWrapper(int slotCount);
    FgPxWrapper(const FgPxWrapper&) = delete;
    FgPxWrapper& operator=(const FgPxWrapper&) = delete;

    // --- the 34 virtual operations, in slot order ---
    virtual Logger* getLogger();
    virtual bool readConfigFileKeys(Fg_ConfigFileParser* parser) = 0;
    virtual void writeConfigFileKeys(Fg_ConfigFileParser* parser) = 0;
    virtual int processChannelToDma(int, int) = 0;
    virtual int mapDmaToFormat(int, int) = 0;
    virtual int setDmaAlignment(int, int) = 0;
    virtual int getDmaAlignment(int) = 0;
    virtual ~FgPxWrapper();
    virtual void buildParameterDescriptions() = 0;
    virtual int setParameterWithType(int id, const void* value, int dmaIndex, int type) = 0;
    virtual int getParameterWithType(int id, void* value, int dmaIndex, int type) = 0;
    virtual int freeParameterStringWithType(int id, void* value, int dmaIndex, int type) = 0;
    virtual int getParameterIdByName(const char* name) = 0;
    virtual const char* getParameterName(int index) = 0;
    virtual int getParameterId(int index) = 0;
    virtual int getNrOfParameter() = 0;
    virtual int saveConfig(VexaGrabber* hostHandle, const char* file);
    virtual int loadConfig(VexaGrabber* hostHandle, const char* file);
    virtual int getParameterInfoXML(VexaGrabber* ignored, int port, char* buffer,
                                    unsigned int* length);
    virtual void* allocShading(std::int32_t set, std::uint32_t dma);
    virtual int freeShading(void* shading);
    virtual int shadSetSubValueLine(void* shading, std::int32_t x, std::int32_t channel, float sub);
    virtual int shadSetMultValueLine(void* shading, std::int32_t x, std::int32_t channel,
                                     float mult);
    virtual int shadSetFixedPatternNoiseLine(void* shading, std::int32_t x, std::int32_t channel,
                                             std::int32_t on);
    virtual int shadGetMaxLine(void* shading);
    virtual int shadGetAccess(void* shading);
    virtual int shadFreeAccess(void* shading);
    virtual int shadWriteActLine(void* shading, std::int32_t line);
    virtual std::uint64_t getEventMask(const char* name);
    virtual const char* getEventName(std::uint64_t mask);
    virtual const char* getManufacturerName() = 0;
    virtual const char* getAppletName() = 0;
    virtual const char* getConfigVersion() = 0;
    virtual int getLoadAppletId() = 0;

    // --- start-up ---
    // Loads the host library by name and binds its functions: 0, or -2031.
    int bindHostLibrary(const char* fileName);
    // Opens the host grabber on the loaded design: 0, or an error code (never 0 without a
    // host handle).
    int initHostHandle(const char* hapName, VexaBoardHandle boardHandle,
                       BitrunAppletHandle appletHandle, int initFlags);

    // --- host wrappers: the host's result, or -12 when the function or the host handle
    // is missing (the host is then not called) ---
    // A set that does not answer 0 is counted as a failed write (see failedWrites()).
    int hostSetParameterWithType(int id, const void* value, int dmaIndex, int type);
    int hostGetParameterWithType(int id, void* value, int dmaIndex, int type);
    int hostFreeParameterStringWithType(int id, void* value, int dmaIndex, int type);
    // Run-time id of a design parameter; below 1 when unknown or when the host lacks
    // the function.
    int getPxParameterIdByName(const char* name);
    // Root of the host's parameter tree of the design, or null.
    HostParameterInfoNode* hostGetParameterInfo();
    // The host's last-error number, or -12 without the function or the host handle.
    int queryHostLastError();
    // The number of failed writes so far (it may wrap; compare for change) and the code of
    // the last one: a caller tells a setter whose design write failed from one that refused
    // the value by its own checks.
    struct FailedWrites {
        std::uint32_t count;
        int lastCode;
    };
    FailedWrites failedWrites() const;

    HostFunctionTable& getHostFunctionTable() { return *host_->table; }
    VexaGrabber* getHostHandle() const { return host_->hostHandle; }
    VexaBoardHandle getBoardHandle() const { return host_->boardHandle; }
    BitrunAppletHandle getHapHandle() const { return host_->appletHandle; }
    ParameterInfoTable* getParameterInfoTable() const { return host_->parameterInfo.get(); }
    // Release and acquire order the one value; a full fence per typed call is not needed.
    void setLastError(int code) { host_->lastError.store(code, std::memory_order_release); }
    int getLastError() const { return host_->lastError.load(std::memory_order_acquire); }
    void setBoardAndAppletHandles(VexaBoardHandle boardHandle, BitrunAppletHandle appletHandle);

    // process -> public id -> description node (the nodes belong to the table).
    std::map<int, std::map<int, ParameterInfoNode*>> parameterInfoByProcess;
    bool registerAccessEnabled = false;

    // The key steps of a configuration load report a key whose setter failed on a design
    // write; loadConfig answers the last code reported.
    void reportLoadWriteFailure(int code) { loadWriteFailure_ = code; }
    // loadConfig's load, taking lines of at most `longestLine` characters: a file with a
    // longer line is refused as one that cannot be read.
    int loadConfigFile(const char* file, std::size_t longestLine);
    // Logs that the file (`kind` such as "LUT file", and its path) cannot be `done`
    // ("written", "read") for the system's reason `error`, the errno value taken right
    // after the failing call; logs nothing for 0, a failure that was not the system's.
    void logFileFailure(const char* kind, const char* path, const char* done, int error);

private:
    int loadWriteFailure_ = 0;  // of the load running, 0 when none
    std::atomic<Logger*> logger_{nullptr};
    std::unique_ptr<HostBinding> host_;
};
