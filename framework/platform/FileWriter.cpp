#include "FileWriter.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa::templates::platform {

namespace {

constexpr int kMostLinks = 40;  // links followed for one path, as the kernel's own limit

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The text of a symbolic link; false when it cannot be read.
bool readLink(const std::string& path, std::string& text) {
    text.assign(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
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
        if (::lstat(path.c_str(), &status) != 0) {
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
        path = link.front() == '/' ? link : folderOf(path) + link;
    }
    return false;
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
    const std::string folder = folderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t bits = mixed(counter.fetch_add(1) ^
                                   static_cast<std::uint64_t>(
                                       std::chrono::steady_clock::now().time_since_epoch().count()) ^
                                   (static_cast<std::uint64_t>(::getpid()) << 40));
        name = folder + ".vx";
        for (int i = 0; i < 8; ++i, bits /= 36) name += kDigits[bits % 36];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    name.clear();
    return -1;
}

// Gives the new file the earlier file's owner and group where the process may (the group
// alone when the owner cannot be given), then its mode: a change of owner clears the set-id
// bits, so the mode comes last.
void keepOwnerAndMode(int fd, const struct stat& earlier) {
    if (::fchown(fd, earlier.st_uid, earlier.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) != 0) {
        // the new file stays the saver's
    }
    ::fchmod(fd, earlier.st_mode & 07777);
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A file system that cannot sync (EINVAL) keeps the data in the system's cache as any write.
bool synced(int fd) { return ::fsync(fd) == 0 || errno == EINVAL; }

}  // namespace

bool FileWriter::open(const char* path) {
    discard();
    if (path == nullptr || *path == '\0') return false;
    std::string target;
    struct stat status {};
    bool exists = false;
    if (!followLinks(path, target, status, exists)) return false;
    int inPlace = -1;
    if (exists) {
        if (!S_ISREG(status.st_mode)) return false;
        // Opening it for writing, without cutting it, asks the system whether the caller
        // may write it.
        inPlace = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (inPlace < 0) return false;
    }
    if (!exists || status.st_nlink == 1) {
        const int fd = createBeside(target, exists ? 0600 : 0666, temp_);
        if (fd >= 0) {
            if (exists) {
                keepOwnerAndMode(fd, status);
                ::close(inPlace);
            }
            fd_ = fd;
            target_ = target;
            return true;
        }
        const bool folderTakesNoFile = errno == EACCES || errno == EPERM;
        if (!exists || !folderTakesNoFile) {
            if (inPlace >= 0) ::close(inPlace);
            return false;
        }
    }
    fd_ = inPlace;
    target_ = target;
    return true;
}

bool FileWriter::commit(std::string_view content) {
    if (fd_ < 0) return false;
    bool ok = writeAll(fd_, content);
    if (temp_.empty()) ok = ok && ::ftruncate(fd_, static_cast<off_t>(content.size())) == 0;
    ok = ok && synced(fd_);
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (!temp_.empty()) {
        ok = ok && ::rename(temp_.c_str(), target_.c_str()) == 0;
        if (!ok) ::unlink(temp_.c_str());
    }
    temp_.clear();
    target_.clear();
    return ok;
}

void FileWriter::discard() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
    fd_ = -1;
    temp_.clear();
    target_.clear();
}

bool FileWriter::writeWhole(const char* path, std::string_view content) {
    FileWriter writer;
    return writer.open(path) && writer.commit(content);
}

}  // namespace vexa::templates::platform
