#pragma once
// Whole files read and written as bytes, a fresh folder per test under the system's
// temporary folder, removed with the object, paths that are no regular files, a save in
// place held open for a test, and the peak memory a piece of work takes.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vexa_test_XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path / name).string(); }
};

// Paths in `folder` that are no regular files, each named with the extension `ext`: a fifo
// that no process writes, links to /dev/zero and /dev/full, and a folder. A reader that
// waited for a writer or read to the end of the file would never return on them.
inline std::vector<std::string> irregularFiles(const std::filesystem::path& folder, const std::string& ext) {
    const std::filesystem::path fifo = folder / ("fifo" + ext), zero = folder / ("zero" + ext),
                                full = folder / ("full" + ext), sub = folder / ("folder" + ext);
    if (::mkfifo(fifo.c_str(), 0600) != 0) return {};
    std::filesystem::create_symlink("/dev/zero", zero);
    std::filesystem::create_symlink("/dev/full", full);
    std::filesystem::create_directory(sub);
    return {fifo.string(), zero.string(), full.string(), sub.string()};
}

// A save in place as the platform's file writer makes it, held open for a test: the file
// locked exclusively, then written from its start piece by piece; finish() cuts it to what
// was written (a save that wrote nothing leaves the file as it was) and ends the lock.
class SaveInPlace {
public:
    explicit SaveInPlace(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_CLOEXEC)) {
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) finish();
    }
    ~SaveInPlace() { finish(); }
    SaveInPlace(const SaveInPlace&) = delete;
    SaveInPlace& operator=(const SaveInPlace&) = delete;

    bool locked() const { return fd_ >= 0; }
    bool write(const std::string& text) {
        const bool ok = fd_ >= 0 && ::pwrite(fd_, text.data(), text.size(), written_) == static_cast<ssize_t>(text.size());
        written_ += static_cast<off_t>(text.size());
        return ok;
    }
    void finish() {
        if (fd_ < 0) return;
        if (written_ > 0 && ::ftruncate(fd_, written_) != 0) written_ = 0;
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    off_t written_ = 0;
};

// What `load` answers when it starts while a save in place holds `path` with the first
// half of `content` written, and whether it waited for the save: it had not returned
// 200 ms later, when the save then wrote the rest of `content` and ended.
template <typename Load>
auto loadDuringSaveInPlace(const std::string& path, const std::string& content, Load load) {
    SaveInPlace save(path);
    save.write(content.substr(0, content.size() / 2));
    auto waiting = std::async(std::launch::async, load);
    const bool waited = waiting.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout;
    save.write(content.substr(content.size() / 2));
    save.finish();
    return std::pair{waited, waiting.get()};
}

// What `load` answers while a save in place holds `path` locked throughout, and how long it
// took.
template <typename Load>
auto loadWhileLocked(const std::string& path, Load load) {
    const SaveInPlace save(path);
    const auto start = std::chrono::steady_clock::now();
    auto answer = load();
    return std::pair{answer, std::chrono::steady_clock::now() - start};
}

// What `work` adds to the peak resident memory of a child process of this one that runs
// it, in bytes; -1 where the system cannot tell it (the child's peak is counted from the
// start of `work`, through /proc/self/clear_refs and /proc/self/status).
template <typename Work>
std::int64_t peakMemoryOf(Work work) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const auto kilobytes = [](const char* field) -> std::int64_t {
            std::ifstream status("/proc/self/status");
            for (std::string line; std::getline(status, line);)
                if (line.starts_with(field)) return std::stoll(line.substr(std::string(field).size()));
            return -1;
        };
        std::int64_t grown = -1;
        const int reset = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
        if (reset >= 0 && ::write(reset, "5", 1) == 1) {  // the peak starts at what is resident now
            const std::int64_t before = kilobytes("VmRSS:");
            work();
            const std::int64_t peak = kilobytes("VmHWM:");
            if (before >= 0 && peak >= 0) grown = (peak - before) * 1024;
        }
        const bool sent = ::write(out[1], &grown, sizeof grown) == sizeof grown;
        ::_exit(sent ? 0 : 1);
    }
    ::close(out[1]);
    std::int64_t grown = -1;
    if (child < 0 || ::read(out[0], &grown, sizeof grown) != sizeof grown) grown = -1;
    ::close(out[0]);
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
    return grown;
}
