/*
 * Builds library paths from applet names and lists the shared libraries of a folder, without
 * loading any of them.
 */
#include "Discovery.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace grabctl {

namespace fs = std::filesystem;

std::string defaultAppletFolder() {
    std::error_code ec;
    // The link leads to the running executable, so the answer does not depend on the working
    // directory: /opt/x/bin/grabctl gives /opt/x/lib. Only when the link cannot be read does the
    // result become relative.
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "../lib";
    return (program.parent_path().parent_path() / "lib").string();
}

std::string appletLibraryPath(const std::string& applet, const std::string& folder) {
    if (applet.find('/') != std::string::npos) return applet;
    return (fs::path(folder) / (applet + ".so")).string();
}

std::string appletBaseName(const std::string& path) {
    std::string name = fs::path(path).filename().string();
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) name.resize(name.size() - 3);
    return name;
}

std::vector<std::string> candidateLibraries(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // Errors from opening the folder and from each step land in ec instead of being thrown. Either
    // one ends the loop, and the check after it throws, so a partly read folder is not returned as
    // complete.
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::string name = p.filename().string();
        if (p.extension() != ".so" || name.rfind("lib", 0) == 0) continue;
        std::error_code fileError;
        if (!it->is_regular_file(fileError)) continue;
        found.push_back(p.string());
    }
    if (ec) throw std::runtime_error("cannot read the folder " + folder + ": " + ec.message());
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace grabctl
