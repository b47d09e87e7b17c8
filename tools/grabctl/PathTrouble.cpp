/*
 * Explains in words why a path cannot be used, by asking the system again after the fact. The
 * checks go from the path to its folder and stop at the first obstacle: a path that exists is
 * judged by type and permission, a missing one by its link and then its folder. The answer holds
 * for the moment of the call and reserves nothing.
 */
#include "PathTrouble.h"

#include "OsServices.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace grabctl {

namespace {

const char* typeOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a fifo";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

std::string because(int error) { return std::strerror(error); }

}  // namespace

std::string pathTrouble(const std::string& path, PathUse use) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // Saved at once, because building the message or the next system call may change errno.
        const int error = errno;
        if (error == ELOOP) return path + " is a link loop";
        if (error != ENOENT) return path + ": " + because(error);
        // stat follows links and lstat does not. If only lstat finds something, the link itself is
        // there and its target is missing.
        if (::lstat(path.c_str(), &status) == 0) return path + " is a link to nothing";
        const std::string folder = vexa::templates::platform::folderOf(path);
        struct stat folderStatus {};
        if (::stat(folder.c_str(), &folderStatus) != 0) {
            const int folderError = errno;  // before any text is built
            return folderError == ENOENT ? "the folder " + folder + " does not exist"
                                         : "the folder " + folder + ": " + because(folderError);
        }
        if (!S_ISDIR(folderStatus.st_mode))
            return folder + " is " + typeOf(folderStatus.st_mode) + ", not a folder";
        if (use == PathUse::Read) return path + " does not exist";
        // Creating a file takes both write and search permission on the folder. Only writing gets
        // this far, as a missing file has already ended the reading case.
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            const int accessError = errno;
            return "the folder " + folder + " is not writable: " + because(accessError);
        }
        // For writing, a missing file is no obstacle when its folder accepts new ones.
        return {};
    }
    if (!S_ISREG(status.st_mode))
        return path + " is " + typeOf(status.st_mode) + ", not a regular file";
    if (::access(path.c_str(), use == PathUse::Read ? R_OK : W_OK) != 0) {
        const int accessError = errno;
        return path + " is not " + (use == PathUse::Read ? "readable: " : "writable: ") + because(accessError);
    }
    return {};
}

}  // namespace grabctl
