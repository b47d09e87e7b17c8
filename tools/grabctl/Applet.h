#pragma once
// An applet library loaded the way the host loads it: dlopen, Std_entry with a board
// handle, then only the exported C interface. Every export is looked up by name; a missing
// one answers as the applet answers a missing host function.
#include <cstdint>
#include <memory>
#include <string>

#include <vexa/host_api.h>

#include "ErrorText.h"

namespace grabctl {

struct AppletExports;

// A loaded applet library, without an open board. Info and the catalogue of identity
// texts work on it alone.
class AppletLibrary {
public:
    // Loads the library; throws std::runtime_error with the loader's message on failure or
    // when the library exports no Std_entry.
    explicit AppletLibrary(const std::string& path);
    ~AppletLibrary();
    AppletLibrary(const AppletLibrary&) = delete;
    AppletLibrary& operator=(const AppletLibrary&) = delete;

    const std::string& path() const { return path_; }
    const AppletExports& exports() const { return *exports_; }

    // Info(query, index, parameter, value, address); -2130 when the library lacks Info.
    int info(int query, uint32_t index, int parameter, void* value, const void** address) const;
    // A text handed out by an Info query as UTF-8 (the applet's texts are Latin-1), or ""
    // when the query fails or gives null.
    std::string infoText(int query) const;
    // The result of an Info query that answers with its result alone.
    int infoResult(int query, uint32_t index = 0, int parameter = 0) const;
    // Area-scan or line-scan, as Info query 0x0B00 reports it.
    ScanKind scanKind() const;
    // The address of a symbol of the library or of a library it loaded; null when none has it.
    void* symbol(const char* name) const;

private:
    std::string path_;
    void* module_ = nullptr;
    std::unique_ptr<AppletExports> exports_;
};

// An applet object opened on the simulated board through Std_entry; freed with
// Fg_FreeGrabber when it goes out of scope.
class Applet {
public:
    struct Options {
        int initFlags = 0;      // bit 0: do not write the parameter defaults
        std::string hapFile;    // design file to run instead of the embedded one
        std::string appletName; // base name of the library (the design file's name)
    };

    // Opens the applet; throws OpenError with Std_entry's error code on failure, and with a
    // design file given the design reader's reason when the runtime tells one.
    Applet(const AppletLibrary& library, const Options& options);
    ~Applet();
    Applet(const Applet&) = delete;
    Applet& operator=(const Applet&) = delete;

    struct OpenError {
        int code;
        std::string detail;
    };

    const AppletLibrary& library() const { return library_; }

    int nrOfParameters() const;
    const char* parameterName(int index) const;
    int parameterId(int index) const;
    int parameterIdByName(const char* name) const;
    const HostParameterInfoNode* parameterInfo(int port) const;
    int setParameter(int id, const void* value, int dmaIndex, int type);
    int getParameter(int id, void* value, int dmaIndex, int type);
    int freeString(int id, void* value, int dmaIndex, int type);
    int parameterInfoXml(int port, char* buffer, unsigned* length);
    int saveConfig(const char* file);
    int loadConfig(const char* file);
    uint64_t eventMask(const char* name) const;
    const char* eventName(uint64_t mask) const;
    int lastError() const;

private:
    VexaGrabber* handle() const;

    const AppletLibrary& library_;
    void* cell_ = nullptr;  // the grabber handle is the address of this cell
};

}  // namespace grabctl
