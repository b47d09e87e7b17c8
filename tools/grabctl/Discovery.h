#pragma once
// Where grabctl finds applet libraries.
#include <string>
#include <vector>

namespace grabctl {

// <folder of the running program>/../lib, where the install and build trees keep the
// applets.
std::string defaultAppletFolder();

// Library path of an applet given by name (looked up as <folder>/<name>.so) or by path
// (anything with a '/').
std::string appletLibraryPath(const std::string& applet, const std::string& folder);

// Base name of a library path without ".so": the applet's own name.
std::string appletBaseName(const std::string& path);

// The *.so files of a folder without the "lib" prefix, sorted by name; which of them are
// applets is decided by loading them. Throws std::runtime_error when the folder cannot be
// read.
std::vector<std::string> candidateLibraries(const std::string& folder);

}  // namespace grabctl
