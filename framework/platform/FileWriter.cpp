#include "FileWriter.h"

#include "FileLock.h"
#include "OsServices.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vexa::templates::platform {

namespace {

constexpr int kMostLinks = 40;  // links followed for one path, as the kernel's own limit
constexpr std::size_t kLargestAttributeText = 65536;  // of a list of attribute names or a value, as the kernel's

FileWriter::CallHook& callHook() {
    static FileWriter::CallHook hook;
    return hook;
}

// Makes a system call unless the hook fails it: -1 with errno set then.
template <class Call>
auto sys(const char* name, Call call) -> decltype(call()) {
    if (const FileWriter::CallHook& hook = callHook()) {
        if (const int error = hook(name); error != 0) {
            errno = error;
            return -1;
        }
    }
    return call();
}

// Closes the descriptor; false when the close reports an error. A failed close has closed
// the descriptor all the same, so the hook's failure comes after the call.
bool closed(int fd) {
    const int rc = ::close(fd);
    const int saved = errno;
    if (sys("close", [] { return 0; }) != 0) return false;
    errno = saved;
    return rc == 0;
}

// The path of `name` in the folder that holds `path`.
std::string besideOf(const std::string& path, const std::string& name) {
    const std::string folder = folderOf(path);
    return folder == "/" ? folder + name : folder + "/" + name;
}

// Refuses a file that is no regular file: false, with errno naming what it is.
bool notRegular(mode_t mode) {
    errno = S_ISDIR(mode) ? EISDIR : EINVAL;
    return false;
}

// The text of a symbolic link; false when it cannot be read.
bool readLink(const std::string& path, std::string& text) {
    text.assign(256, '\0');
    for (;;) {
        const ssize_t n = sys("readlink", [&] { return ::readlink(path.c_str(), text.data(), text.size()); });
        if (n == 0) errno = EINVAL;
        if (n <= 0) return false;
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return true;
        }
        text.assign(text.size() * 2, '\0');
    }
}

// The file the path leads to through its symbolic links (a link's relative text counts from
// the link's folder), and its status; `exists` false when nothing is there yet. false when
// a link cannot be read, the links run on too long or the status cannot be had.
bool followLinks(std::string path, std::string& target, struct stat& status, bool& exists) {
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        if (sys("lstat", [&] { return ::lstat(path.c_str(), &status); }) != 0) {
            exists = false;
            target = path;
            return errno == ENOENT;
        }
        if (!S_ISLNK(status.st_mode)) {
            exists = true;
            target = path;
            return true;
        }
        std::string link;
        if (!readLink(path, link)) return false;
        path = link.front() == '/' ? link : besideOf(path, link);
    }
    errno = ELOOP;
    return false;
}

// Opens the existing file for writing, without cutting it: the system answers whether the
// caller may write it. Never blocks: a fifo put there meanwhile fails the open.
int openForWriting(const std::string& path) {
    return sys("open", [&] { return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); });
}

// As openForWriting, for reading too where the caller may (a reservation without the file
// system's own may need to read the file); `readable` tells which.
int openForSaving(const std::string& path, bool& readable) {
    const int fd = sys("open", [&] { return ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); });
    readable = fd >= 0;
    return fd >= 0 || errno != EACCES ? fd : openForWriting(path);
}

std::uint64_t mixed(std::uint64_t z) {  // splitmix64
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Creates a new file with a short unique name (".vx" and eight letters or digits, so that
// it fits every folder that holds the target) beside the target; its descriptor, or -1
// with errno set.
int createBeside(const std::string& target, mode_t mode, std::string& name) {
    static std::atomic<std::uint64_t> counter{0};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t bits = mixed(counter.fetch_add(1) ^
                                   static_cast<std::uint64_t>(
                                       std::chrono::steady_clock::now().time_since_epoch().count()) ^
                                   (static_cast<std::uint64_t>(::getpid()) << 40));
        std::string unique = ".vx";
        for (int i = 0; i < 8; ++i, bits /= 36) unique += kDigits[bits % 36];
        name = besideOf(target, unique);
        const int fd =
            sys("open", [&] { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    name.clear();
    return -1;
}

// Reads a list of attribute names or an attribute's value through `call` (given a buffer
// and its size), the buffer grown while it is too small; false with errno set on failure.
template <class Call>
bool readAttributeText(const char* name, std::string& text, Call call) {
    text.assign(256, '\0');
    for (;;) {
        const ssize_t n = sys(name, [&] { return call(text.data(), text.size()); });
        if (n >= 0) {
            text.resize(static_cast<std::size_t>(n));
            return true;
        }
        if (errno != ERANGE || text.size() >= kLargestAttributeText) return false;
        text.resize(text.size() * 2);
    }
}

// The names of the file's extended attributes, its ACL among them (none where the file
// system keeps none); false when they cannot be listed.
bool attributeNames(int fd, std::vector<std::string>& names) {
    std::string list;
    if (!readAttributeText("flistxattr", list, [&](char* data, std::size_t size) { return ::flistxattr(fd, data, size); }))
        return errno == ENOTSUP;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find('\0', at);
        names.push_back(list.substr(at, end - at));
        at = end == std::string::npos ? list.size() : end + 1;
    }
    return true;
}

// Makes the new file's extended attributes those of the earlier file, its ACL included: an
// attribute the new file took from its folder (a default ACL) that the earlier file lacks
// is removed, and each of the earlier file's is copied. false when any of them cannot be
// read, removed or given.
bool giveAttributes(int fd, int earlierFd) {
    std::vector<std::string> theirs, taken;
    if (!attributeNames(earlierFd, theirs) || !attributeNames(fd, taken)) return false;
    for (const std::string& name : taken)
        if (std::find(theirs.begin(), theirs.end(), name) == theirs.end() &&
            sys("fremovexattr", [&] { return ::fremovexattr(fd, name.c_str()); }) != 0)
            return false;
    std::string value;
    for (const std::string& name : theirs)
        if (!readAttributeText("fgetxattr", value, [&](char* data, std::size_t size) {
                return ::fgetxattr(earlierFd, name.c_str(), data, size);
            }) ||
            sys("fsetxattr", [&] { return ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0); }) != 0)
            return false;
    return true;
}

// Gives the new file what makes the earlier file that file: its owner and group, its
// extended attributes, then its mode (a change of owner clears the set-id bits and an ACL
// sets the mode's bits from its entries, so the mode comes last); false when any of them
// cannot be given.
bool giveWhatMakesTheFile(int fd, int earlierFd, const struct stat& earlier) {
    return sys("fchown", [&] { return ::fchown(fd, earlier.st_uid, earlier.st_gid); }) == 0 &&
           giveAttributes(fd, earlierFd) &&
           sys("fchmod", [&] { return ::fchmod(fd, earlier.st_mode & 07777); }) == 0;
}

// Writes the whole of `data` from `offset` on.
bool writeAll(int fd, std::string_view data, off_t offset) {
    while (!data.empty()) {
        const ssize_t n = sys("write", [&] { return ::pwrite(fd, data.data(), data.size(), offset); });
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

// A file system that cannot sync (EINVAL) keeps the data in the system's cache as any write.
bool synced(int fd) { return sys("fsync", [&] { return ::fsync(fd); }) == 0 || errno == EINVAL; }

// The folder that holds the target, opened so that its entries (the rename) can be synced;
// -1 when it cannot be.
int openFolder(const std::string& target) {
    const std::string folder = folderOf(target);
    return sys("open", [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
}

// Whether the folder is sticky and the caller owns neither it nor the file: the system
// then refuses to rename over the file.
bool stickyForCaller(const std::string& target, const struct stat& file, bool& sticky) {
    struct stat folder {};
    const std::string path = folderOf(target);
    if (sys("stat", [&] { return ::stat(path.c_str(), &folder); }) != 0) return false;
    const uid_t caller = ::geteuid();
    sticky = (folder.st_mode & S_ISVTX) != 0 && folder.st_uid != caller && file.st_uid != caller;
    return true;
}

// Right before the rename: what stands at the target now may be replaced only when it is
// nothing, or a regular file the caller may write whose owner and group are the new file's
// (so an earlier save of the caller's own, not another user's file).
bool mayReplace(const std::string& target, const struct stat& made) {
    struct stat now {};
    if (sys("lstat", [&] { return ::lstat(target.c_str(), &now); }) != 0) return errno == ENOENT;
    if (!S_ISREG(now.st_mode) || now.st_uid != made.st_uid || now.st_gid != made.st_gid) {
        errno = EEXIST;
        return false;
    }
    const int fd = openForWriting(target);
    if (fd < 0) return false;
    ::close(fd);  // opened only to ask; nothing was written through it
    return true;
}

// Reserves the file's first `length` bytes (`status` is its own). Where the file system has
// no reservation of its own, each block that reads as zero (a hole, or zeros) or lies past
// the end gets a zero byte written at its last offset within the length, which makes the
// file system give it its block and leaves the content as it was; a file the caller may not
// read is held to the free space instead, which must cover the blocks it lacks (a file
// system that tells no size, as ramfs, is taken to have room).
bool reserve(int fd, bool readable, const struct stat& status, off_t length) {
    int rc = 0;
    do rc = sys("fallocate", [&] { return ::fallocate(fd, 0, 0, length); });
    while (rc != 0 && errno == EINTR);
    if (rc == 0) return true;
    if (errno != EOPNOTSUPP) return false;
    struct statfs space {};
    if (sys("fstatfs", [&] { return ::fstatfs(fd, &space); }) != 0) return false;
    const off_t block = space.f_frsize > 0 ? space.f_frsize : 4096;
    if (!readable) {
        const off_t lacking = (length + block - 1) / block - status.st_blocks * 512 / block;
        if (space.f_blocks != 0 && lacking > 0 && static_cast<std::uint64_t>(lacking) > space.f_bavail) {
            errno = ENOSPC;
            return false;
        }
        return true;
    }
    for (off_t start = 0; start < length; start += block) {
        const off_t last = std::min(start + block, length) - 1;
        if (last < status.st_size) {
            char byte = 0;
            const ssize_t n = sys("read", [&] { return ::pread(fd, &byte, 1, last); });
            if (n < 0) return false;
            if (n == 1 && byte != 0) continue;
        }
        if (!writeAll(fd, std::string_view("", 1), last)) return false;
    }
    return true;
}

// The content written into the opened target itself: locked against other saves in place
// (waiting at most kFileLockWait), the larger of its length and the content's reserved
// first (a reservation refused part-way is cut back to the earlier length, so a full disk
// leaves the file as it was), then written from the start, cut to length and synced.
bool writeInPlace(int fd, bool readable, std::string_view content) {
    if (sys("flock", [&] { return lockFileWithin(fd, FileLockKind::Exclusive) ? 0 : -1; }) != 0) return false;
    struct stat status {};  // looked at under the lock: another save in place may have changed it
    if (sys("fstat", [&] { return ::fstat(fd, &status); }) != 0) return false;
    const off_t length = std::max<off_t>(status.st_size, static_cast<off_t>(content.size()));
    if (length > 0 && !reserve(fd, readable, status, length)) {
        const int reason = errno;
        sys("ftruncate", [&] { return ::ftruncate(fd, status.st_size); });
        errno = reason;
        return false;
    }
    return writeAll(fd, content, 0) &&
           sys("ftruncate", [&] { return ::ftruncate(fd, static_cast<off_t>(content.size())); }) == 0 &&
           synced(fd);
}

// After a save in place: whether the path still leads to the file written (`written` is its
// status). Another save may have renamed its new file over the path meanwhile; the path
// then holds that content, and this save did not reach it (ESTALE).
bool stillNamed(const std::string& path, const struct stat& written) {
    std::string target;
    struct stat now {};
    bool exists = false;
    if (!followLinks(path, target, now, exists)) return false;
    if (exists && now.st_dev == written.st_dev && now.st_ino == written.st_ino) return true;
    errno = ESTALE;
    return false;
}

// A descriptor closed, with its close checked, by whoever ends it; when it is left to the
// destructor, errno stays as it was, so a failed save keeps its reason.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        const int reason = errno;
        if (fd >= 0) ::close(fd);
        errno = reason;
    }
    bool close() { return closed(std::exchange(fd, -1)); }
};

// The new file beside the target; removed unless it was renamed.
struct NewFile {
    Descriptor file;
    std::string name;
    ~NewFile() { remove(); }
    void remove() {
        const int reason = errno;
        if (file.fd >= 0) ::close(std::exchange(file.fd, -1));
        if (!name.empty()) sys("unlink", [&] { return ::unlink(name.c_str()); });
        name.clear();
        errno = reason;
    }
};

bool save(const std::string& path, std::string_view content) {
    std::string target;
    struct stat status {};
    bool exists = false;
    if (!followLinks(path, target, status, exists)) return false;
    if (exists && !S_ISREG(status.st_mode)) return notRegular(status.st_mode);
    // The path is chosen from the file that was opened: a target replaced while it was
    // opened has no link left and goes by rename.
    Descriptor earlier;
    bool readable = false;
    if (exists) {
        earlier.fd = openForSaving(target, readable);
        if (earlier.fd < 0) {
            if (errno != ENOENT) return false;
            exists = false;
        } else if (sys("fstat", [&] { return ::fstat(earlier.fd, &status); }) != 0) {
            return false;
        } else if (!S_ISREG(status.st_mode)) {
            return notRegular(status.st_mode);
        }
    }
    const auto inPlace = [&] {
        return writeInPlace(earlier.fd, readable, content) && stillNamed(path, status) && earlier.close();
    };
    if (exists) {
        bool sticky = false;
        if (!stickyForCaller(target, status, sticky)) return false;
        if (sticky || status.st_nlink > 1) return inPlace();
    }

    NewFile made;
    made.file.fd = createBeside(target, exists ? 0600 : 0666, made.name);
    if (made.file.fd < 0) return exists && (errno == EACCES || errno == EPERM) && inPlace();
    if (exists && !giveWhatMakesTheFile(made.file.fd, earlier.fd, status)) {
        made.remove();
        return inPlace();
    }
    struct stat given {};
    if (sys("fstat", [&] { return ::fstat(made.file.fd, &given); }) != 0) return false;
    if (!writeAll(made.file.fd, content, 0) || !synced(made.file.fd) || !made.file.close()) return false;
    // The folder is opened before the rename: one that cannot be synced fails the save while
    // the earlier file is still whole.
    Descriptor folder;
    folder.fd = openFolder(target);
    if (folder.fd < 0 || !mayReplace(target, given)) return false;
    if (sys("rename", [&] { return ::rename(made.name.c_str(), target.c_str()); }) != 0) {
        // refused for want of permission, or a mount point (a file mounted over the path)
        if (!exists || (errno != EPERM && errno != EBUSY)) return false;
        made.remove();
        return inPlace();
    }
    made.name.clear();
    return synced(folder.fd) && folder.close();
}

}  // namespace

void FileWriter::setCallHook(CallHook hook) { callHook() = std::move(hook); }

bool FileWriter::open(const char* path) {
    discard();
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return false;
    }
    std::string target;
    struct stat status {};
    bool exists = false;
    if (!followLinks(path, target, status, exists)) return false;
    if (exists) {
        if (!S_ISREG(status.st_mode)) return notRegular(status.st_mode);
        const int fd = openForWriting(target);
        if (fd < 0) return false;
        ::close(fd);  // opened only to ask
    } else {
        const std::string folder = folderOf(target);
        if (sys("access", [&] { return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS); }) != 0)
            return false;
    }
    path_ = path;
    return true;
}

bool FileWriter::commit(std::string_view content) {
    if (path_.empty()) {
        errno = EBADF;
        return false;
    }
    const std::string path = std::exchange(path_, std::string());
    return save(path, content);
}

bool FileWriter::writeWhole(const char* path, std::string_view content) {
    FileWriter writer;
    return writer.open(path) && writer.commit(content);
}

}  // namespace vexa::templates::platform
