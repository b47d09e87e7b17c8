/*
 * Ties a directory's lifetime to an object and adds byte-exact helpers that read or write a whole
 * file in one call.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

// A fresh directory per test, removed afterwards.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "persist_XXXXXX").string();
        // mkdtemp replaces the six X's in place, so tmpl must be a writable string.
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        // With an error_code a failed removal is not thrown out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void write(const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
};
