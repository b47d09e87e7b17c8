// Loading shared libraries by name, with the reason of a failure kept for later.
#pragma once

#include <string>

namespace vexa::templates::platform {

// One loaded shared library. Move-only; by default the library is unloaded when the
// object is closed or destroyed, unless setUnloadOnDestroy(false) says otherwise.
//
// open() takes a library name as the system spells it ("grabhost5.dll",
// "<folder>/bin/trace-fanout-hub") and loads nativeName() of it; a name that is already a
// Linux library file name (ending in ".so" or holding ".so.") is loaded unchanged. A name
// without a folder goes through the normal dlopen search, so RUNPATH $ORIGIN of the
// loading library applies.
class DynamicLibrary {
public:
    DynamicLibrary();
    explicit DynamicLibrary(const std::string& name);
    ~DynamicLibrary();

    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library; does nothing and answers true when one is already open.
    bool open(const std::string& name);
    // Unloads the library when unload-on-destroy is set; forgets it in any case.
    void close();
    bool isOpen() const;
    // Address of an exported symbol, null when missing or when nothing is open.
    void* symbol(const char* name) const;
    // 0 after a successful open; otherwise non-zero (errno of the failed load, or -1).
    int errorCode() const;
    // Empty after a successful open; otherwise the loader's message.
    const std::string& errorText() const;
    void* handle() const;
    // The path or name that was handed to the loader by the last open().
    const std::string& path() const;

    void setUnloadOnDestroy(bool unload);
    bool unloadOnDestroy() const;

    // "grabhost5.dll" -> "libgrabhost5.so"; "<folder>/bin/trace-fanout-hub" ->
    // "<folder>/bin/libtrace-fanout-hub.so": "lib" is put before the base name unless it
    // starts with it, and its extension is replaced by (or completed with) ".so".
    static std::string nativeName(const std::string& name);

private:
    void* handle_ = nullptr;
    bool unloadOnDestroy_ = true;
    std::string path_;
    int errorCode_ = 0;
    std::string errorText_;
};

} // namespace vexa::templates::platform
