#pragma once
// What the system shows of a path that a file is to be read from or written to, in words,
// for messages that say why a file could not be used.
#include <string>

namespace grabctl {

enum class PathUse { Read, Write };

// What stands in the way of using `path` so: a missing folder or file, a folder or device
// where a file belongs, a link loop or a dangling link, a file or folder the process may not
// read or write ("the folder /x does not exist", "/dev/null is a character device, not a
// regular file"). Empty when nothing is seen in the way.
std::string pathTrouble(const std::string& path, PathUse use);

}  // namespace grabctl
