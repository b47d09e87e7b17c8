/*
 * Loads an applet library, fills a table of function pointers from its exports and forwards calls
 * through that table. Opening an applet hands the board handle to Std_entry and keeps the returned
 * object in a cell, whose address is the grabber handle that later calls receive. If a design file
 * is given, the open runs inside a scratch folder that exists only while the Applet constructor
 * runs. An Applet keeps a reference to its AppletLibrary and calls into it on destruction, so the
 * library must outlive it.
 */
#include "Applet.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "PathTrouble.h"
#include "Text.h"

namespace grabctl {

// The applet's exports, looked up by name; a null entry is an export the library lacks.
struct AppletExports {
// The same list is expanded twice: here to declare one pointer per export, typed from the host
// header, and in the AppletLibrary constructor to fill each by name. An export added to the list
// therefore gets both its field and its lookup.
#define GRABCTL_EXPORT(name) decltype(&::name) name = nullptr;
#include "AppletExports.def"
#undef GRABCTL_EXPORT
};

namespace {

constexpr int kMissingExport = -12;  // what the applet answers for a missing host function
constexpr int kNotSupported = -2130;
constexpr int32_t kBoardHandle = 0;  // the simulated board
constexpr const char* kForceExternalHap = "__VEXA_FORCE_EXTERNAL_HAP";
constexpr int kInfoAreaScan = 0x0B00;

template <typename F>
void lookUp(void* module, const char* name, F& slot) {
    // dlsym gives an untyped address, and the cast takes its type from the slot. A name that is
    // not found leaves the slot null, which callers test before calling.
    slot = reinterpret_cast<F>(dlsym(module, name));
}

// Runs the applet's start-up from a scratch folder that holds the design file under the
// name the applet looks for, with the switch that makes it load that file. The working
// folder and the switch are restored when the start-up is over.
class ExternalDesign {
public:
    ExternalDesign(const std::string& hapFile, const std::string& appletName) {
        try {
            enter(hapFile, appletName);
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so a
            // half-finished enter has to be undone here.
            leave();
            throw;
        }
    }
    ~ExternalDesign() { leave(); }
    ExternalDesign(const ExternalDesign&) = delete;
    ExternalDesign& operator=(const ExternalDesign&) = delete;

private:
    void enter(const std::string& hapFile, const std::string& appletName) {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (std::string trouble = pathTrouble(hapFile, PathUse::Read); !trouble.empty())
            throw Applet::OpenError{-100, "design file: " + trouble};
        // The path is made absolute because a relative link target would be resolved from the
        // scratch folder, not from the caller's working folder.
        fs::path source = fs::absolute(hapFile, ec);
        if (ec) throw Applet::OpenError{-100, "design file '" + hapFile + "': " + ec.message()};
        char pattern[] = "/tmp/grabctl-hap-XXXXXX";
        if (!mkdtemp(pattern)) throw Applet::OpenError{-100, "cannot create a scratch folder"};
        // Recorded as soon as the folder exists, so that leave removes it if a later step fails.
        // mkdtemp has replaced the XXXXXX in the pattern with the name it chose.
        folder_ = pattern;
        fs::create_symlink(source, folder_ / (appletName + ".hap"), ec);
        if (ec) throw Applet::OpenError{-100, "cannot link the design file: " + ec.message()};
        oldFolder_ = fs::current_path(ec);
        if (ec || chdir(folder_.c_str()) != 0) {
            // An empty oldFolder_ tells leave that the working folder was never changed and needs
            // no return.
            oldFolder_.clear();
            throw Applet::OpenError{-100, "cannot enter the scratch folder"};
        }
        setenv(kForceExternalHap, "1", 1);
    }
    void leave() {
        unsetenv(kForceExternalHap);
        if (!oldFolder_.empty() && chdir(oldFolder_.c_str()) != 0) {
            // the old folder is gone; later relative paths resolve elsewhere
        }
        // Errors go to ec because this also runs from the destructor, which must not throw.
        // remove_all deletes the link itself and does not follow it, so the user's design file
        // stays.
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
        oldFolder_.clear();
        folder_.clear();
    }

    std::filesystem::path folder_;
    std::filesystem::path oldFolder_;
};

}  // namespace

AppletLibrary::AppletLibrary(const std::string& path)
    : path_(path), exports_(std::make_unique<AppletExports>()) {
    // Clears any earlier loader error, so that the text read after a failed dlopen belongs to this
    // load.
    dlerror();
    // RTLD_NOW makes unresolved functions fail here and not at a later call; RTLD_LOCAL keeps the
    // library's symbols from resolving references in libraries loaded afterwards.
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) {
        const char* why = dlerror();
        throw std::runtime_error(why ? why : "cannot load " + path);
    }
#define GRABCTL_EXPORT(name) lookUp(module_, #name, exports_->name);
#include "AppletExports.def"
#undef GRABCTL_EXPORT
    if (!exports_->Std_entry) {
        // Closed by hand, since the destructor is not run when the constructor throws.
        dlclose(module_);
        module_ = nullptr;
        throw std::runtime_error(path + " is not an applet (no Std_entry)");
    }
}

AppletLibrary::~AppletLibrary() {
    if (module_) dlclose(module_);
}

int AppletLibrary::info(int query, uint32_t index, int parameter, void* value,
                        const void** address) const {
    if (!exports_->Info) return kNotSupported;
    return exports_->Info(query, index, parameter, value, address);
}

std::string AppletLibrary::infoText(int query) const {
    const void* address = nullptr;
    // The text comes back through the address argument, so no value buffer is passed. The
    // conversion returns a string of its own, independent of the library's memory.
    if (info(query, 0, 0, nullptr, &address) != 0 || !address) return {};
    return latin1ToUtf8(static_cast<const char*>(address));
}

int AppletLibrary::infoResult(int query, uint32_t index, int parameter) const {
    return info(query, index, parameter, nullptr, nullptr);
}

ScanKind AppletLibrary::scanKind() const {
    // Every result other than 1 counts as line-scan, including the -2130 given when the library
    // has no Info.
    return infoResult(kInfoAreaScan) == 1 ? ScanKind::Area : ScanKind::Line;
}

void* AppletLibrary::symbol(const char* name) const { return dlsym(module_, name); }

Applet::Applet(const AppletLibrary& library, const Options& options) : library_(library) {
    // Declared at constructor scope so that the scratch folder lasts through Std_entry and the
    // reading of the failure reason. The working folder and environment belong to the whole
    // process, so other threads see the change during the open.
    std::unique_ptr<ExternalDesign> design;
    if (!options.hapFile.empty())
        design = std::make_unique<ExternalDesign>(options.hapFile, options.appletName);
    int error = 0;
    cell_ = library_.exports().Std_entry(kBoardHandle, &error, options.initFlags);
    if (cell_) return;
    // the simulated runtime keeps the design reader's reason for a design it refused
    using LastError = const char* (*)();
    // The reason is copied into a string before the scratch folder is removed. It stays empty
    // without a design file, without the simrun_lastError symbol, or when that gives null or an
    // empty text.
    std::string reason;
    if (design)
        if (auto lastError = reinterpret_cast<LastError>(library_.symbol("simrun_lastError")))
            if (const char* text = lastError(); text && *text)
                reason = "design file '" + options.hapFile + "': " + text;
    // A null object with error still 0 is reported as -100, so a failed open never carries a
    // success code.
    throw OpenError{error != 0 ? error : -100, reason};
}

Applet::~Applet() {
    // cell_ must still hold the object here, because the handle passed on is the address of that
    // member. This is also why an Applet cannot be copied.
    if (cell_ && library_.exports().Fg_FreeGrabber) library_.exports().Fg_FreeGrabber(handle());
}

VexaGrabber* Applet::handle() const {
    // the grabber handle is the address of the cell that holds the applet object
    return reinterpret_cast<VexaGrabber*>(const_cast<void**>(&cell_));
}

// Calls the export with the handle put first, or yields the fallback when the pointer is null. It
// needs at least one argument after the handle, so nrOfParameters and lastError, which have none,
// spell out the same test.
#define GRABCTL_CALL(name, fallback, ...)                                     \
    (library_.exports().name ? library_.exports().name(handle(), __VA_ARGS__) \
                             : (fallback))

int Applet::nrOfParameters() const {
    return library_.exports().Fg_getNrOfParameter
               ? library_.exports().Fg_getNrOfParameter(handle())
               : kMissingExport;
}
const char* Applet::parameterName(int index) const {
    return GRABCTL_CALL(Fg_getParameterName, nullptr, index);
}
int Applet::parameterId(int index) const {
    return GRABCTL_CALL(Fg_getParameterId, kMissingExport, index);
}
int Applet::parameterIdByName(const char* name) const {
    return GRABCTL_CALL(Fg_getParameterIdByName, kMissingExport, name);
}
const HostParameterInfoNode* Applet::parameterInfo(int port) const {
    return GRABCTL_CALL(Fg_getParameterInfo, nullptr, port);
}
int Applet::setParameter(int id, const void* value, int dmaIndex, int type) {
    // The export takes an unsigned index, so a negative one wraps: -1 arrives as 4294967295.
    return GRABCTL_CALL(Fg_setParameterWithType, kMissingExport, id, value,
                        static_cast<uint32_t>(dmaIndex), type);
}
int Applet::getParameter(int id, void* value, int dmaIndex, int type) {
    return GRABCTL_CALL(Fg_getParameterWithType, kMissingExport, id, value,
                        static_cast<uint32_t>(dmaIndex), type);
}
int Applet::freeString(int id, void* value, int dmaIndex, int type) {
    return GRABCTL_CALL(Fg_freeParameterStringWithType, kMissingExport, id, value,
                        static_cast<uint32_t>(dmaIndex), type);
}
int Applet::parameterInfoXml(int port, char* buffer, unsigned* length) {
    return GRABCTL_CALL(Fg_getParameterInfoXML, kMissingExport, port, buffer, length);
}
int Applet::saveConfig(const char* file) {
    return GRABCTL_CALL(Fg_saveConfig, kMissingExport, file);
}
int Applet::loadConfig(const char* file) {
    return GRABCTL_CALL(Fg_loadConfig, kMissingExport, file);
}
uint64_t Applet::eventMask(const char* name) const {
    // The fallback is a 64-bit zero, a mask with no event bit set, where the int calls answer an
    // error code.
    return GRABCTL_CALL(Fg_getEventMask, uint64_t{0}, name);
}
const char* Applet::eventName(uint64_t mask) const {
    return GRABCTL_CALL(Fg_getEventName, nullptr, mask);
}
int Applet::lastError() const {
    return library_.exports().Fg_getLastErrorNumber
               ? library_.exports().Fg_getLastErrorNumber(handle())
               : kMissingExport;
}

#undef GRABCTL_CALL

}  // namespace grabctl
