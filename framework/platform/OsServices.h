// Small services of the operating system: module paths, thread ids, environment switches,
// the folder of a path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::templates::platform {

// Full path of the shared library or program that contains the address; the module's
// load count is not changed. Empty when it cannot be found.
std::string modulePathOf(const void* addressInModule);

// Takes a reference to the module that contains the address and never releases it, so
// that the module stays loaded until the process ends. Does nothing when not found.
void pinModuleOf(const void* addressInModule);

// The calling thread's kernel id.
std::uint32_t currentThreadId();
// The calling thread's id in decimal.
std::string currentThreadIdText();

// The variable's value; nullopt when it is not set (an empty value is returned as "").
std::optional<std::string> environmentValue(const char* name);

// True when the value, lower-cased, is exactly "yes", "true", "on" or "1" (not trimmed).
bool isSwitchOn(std::string_view value);

// True when the variable is set and isSwitchOn(its value).
bool environmentSwitchOn(const char* name);

// The folder that holds what `path` names, as a path of its own: the text before the last
// "/" ("/" for a name in the root folder), "." for a bare name.
std::string folderOf(const std::string& path);

} // namespace vexa::templates::platform
