#include "OsServices.h"

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace vexa::templates::platform {

std::string modulePathOf(const void* addressInModule) {
    Dl_info info{};
    if (addressInModule == nullptr || dladdr(addressInModule, &info) == 0 ||
        info.dli_fname == nullptr)
        return {};
    return info.dli_fname;
}

void pinModuleOf(const void* addressInModule) {
    const std::string path = modulePathOf(addressInModule);
    if (path.empty())
        return;
    // NOLOAD: only a module that is already loaded; NODELETE: it is never unloaded. The
    // reference taken here is deliberately never released.
    (void)dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

std::uint32_t currentThreadId() { return static_cast<std::uint32_t>(gettid()); }

std::string currentThreadIdText() { return std::to_string(currentThreadId()); }

std::optional<std::string> environmentValue(const char* name) {
    if (name == nullptr)
        return std::nullopt;
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

bool isSwitchOn(std::string_view value) {
    std::string lower(value);
    for (char& c : lower) // ASCII only: the words are ASCII and the locale must not matter
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower == "yes" || lower == "true" || lower == "on" || lower == "1";
}

bool environmentSwitchOn(const char* name) {
    const auto value = environmentValue(name);
    return value.has_value() && isSwitchOn(*value);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace vexa::templates::platform
