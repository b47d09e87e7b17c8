/*
 * Turns a library name into a Linux file name, loads it with dlopen and keeps the handle, or the
 * reason of the failure, in the object. A name with a folder is tried once; a bare one gets up to
 * three tries, from a library already loaded to the loader's own search. symbol() looks up
 * addresses in that handle, and they hold only while the library stays loaded. A move empties the
 * source's handle, so its destructor unloads nothing.
 */
#include "DynamicLibrary.h"
#include "OsServices.h"

#include <cerrno>
#include <dlfcn.h>
#include <utility>

namespace vexa::templates::platform {
namespace {

// Keeps "x.so.6" as it is: nativeName() would cut it at the last dot and give "libx.so.so".
bool isLinuxLibraryName(const std::string& base) {
    return (base.size() >= 3 && base.compare(base.size() - 3, 3, ".so") == 0) ||
           base.find(".so.") != std::string::npos;
}

} // namespace

DynamicLibrary::DynamicLibrary() = default;

DynamicLibrary::DynamicLibrary(const std::string& name) { open(name); }

DynamicLibrary::~DynamicLibrary() { close(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      unloadOnDestroy_(other.unloadOnDestroy_),
      path_(std::move(other.path_)),
      errorCode_(other.errorCode_),
      errorText_(std::move(other.errorText_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        // Comes before the handle is overwritten, or the library held so far would keep its
        // reference.
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        unloadOnDestroy_ = other.unloadOnDestroy_;
        path_ = std::move(other.path_);
        errorCode_ = other.errorCode_;
        errorText_ = std::move(other.errorText_);
    }
    return *this;
}

bool DynamicLibrary::open(const std::string& name) {
    // The name is ignored here even when it differs; close() has to come first to load another
    // library.
    if (handle_ != nullptr)
        return true;
    const auto slash = name.find_last_of('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    path_ = isLinuxLibraryName(base) ? name : nativeName(name);
    errno = 0;
    dlerror();
    if (slash == std::string::npos) {
        // A bare name: one already in the process wins; then the folder of the library
        // that holds this code (what RUNPATH $ORIGIN gives, also where a sanitizer's
        // dlopen interceptor hides the caller); then the loader's own search.
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        // RTLD_NOLOAD loads nothing, but a hit counts as one more reference, which dlclose in
        // close() gives back.
        if (handle_ == nullptr) {
            const std::string own = modulePathOf(reinterpret_cast<const void*>(&nativeName));
            const auto ownSlash = own.find_last_of('/');
            if (ownSlash != std::string::npos) {
                const std::string beside = own.substr(0, ownSlash + 1) + path_;
                handle_ = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
                if (handle_ != nullptr)
                    path_ = beside;
            }
        }
        dlerror();
    }
    if (handle_ == nullptr)
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr) {
        errorCode_ = 0;
        errorText_.clear();
        return true;
    }
    // dlopen need not set errno, so -1 keeps a failure apart from the 0 of a success.
    errorCode_ = errno != 0 ? errno : -1;
    const char* text = dlerror();
    errorText_ = text != nullptr ? text : "cannot load " + path_;
    return false;
}

void DynamicLibrary::close() {
    if (handle_ != nullptr && unloadOnDestroy_)
        dlclose(handle_);
    // Cleared even when the library stays loaded, so a later open() loads again.
    handle_ = nullptr;
}

bool DynamicLibrary::isOpen() const { return handle_ != nullptr; }

void* DynamicLibrary::symbol(const char* name) const {
    if (handle_ == nullptr || name == nullptr)
        return nullptr;
    return dlsym(handle_, name);
}

int DynamicLibrary::errorCode() const { return errorCode_; }
const std::string& DynamicLibrary::errorText() const { return errorText_; }
void* DynamicLibrary::handle() const { return handle_; }
const std::string& DynamicLibrary::path() const { return path_; }
void DynamicLibrary::setUnloadOnDestroy(bool unload) { unloadOnDestroy_ = unload; }
bool DynamicLibrary::unloadOnDestroy() const { return unloadOnDestroy_; }

std::string DynamicLibrary::nativeName(const std::string& name) {
    const auto slash = name.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    // A dot at the front belongs to the name. Only the last extension goes: "foo-1.2" becomes
    // "libfoo-1.so".
    if (dot != std::string::npos && dot != 0)
        base.erase(dot);
    if (base.rfind("lib", 0) != 0)
        base.insert(0, "lib");
    return folder + base + ".so";
}

} // namespace vexa::templates::platform
