#pragma once
// Whole files read and written as bytes, and a fresh folder per test under the system's
// temporary folder, removed with the object.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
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
