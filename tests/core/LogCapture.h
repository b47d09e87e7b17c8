/*
 * The constructor loads the library, looks up its C functions by name and switches capturing on;
 * records() then copies the entries out by index into plain structs. The entries stay behind those
 * functions, so an object whose lookups failed just reads as empty. Check available() before
 * concluding anything from an absent record.
 */
#pragma once
// Captures the records that reach the logging dispatcher stand-in of the build tree
// (bin/libtrace-fanout-hub.so, which the applets' logging binding loads from there).
#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AppletHarness.h"

namespace coretest {

struct LogRecord {
    std::uint32_t level;
    std::string logger;
    std::string text;  // without the "thread-id=<id>|" prefix
};

class LogCapture {
public:
    LogCapture() {
        // The handle is never closed, so the function pointers stay valid for the rest of the
        // process.
        hub_ = dlopen((buildDir() + "/bin/libtrace-fanout-hub.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (hub_ == nullptr) return;
        capture_ = reinterpret_cast<void (*)(int)>(dlsym(hub_, "tfh_capture"));
        count_ = reinterpret_cast<std::size_t (*)()>(dlsym(hub_, "tfh_captured_count"));
        record_ = reinterpret_cast<int (*)(std::size_t, std::uint32_t*, char*, std::size_t, char*,
                                           std::size_t)>(dlsym(hub_, "tfh_captured_record"));
        clear_ = reinterpret_cast<void (*)()>(dlsym(hub_, "tfh_clear"));
        if (capture_ != nullptr) capture_(1);
    }
    // clear_ is left out because clear() checks it itself.
    bool available() const { return capture_ != nullptr && count_ != nullptr && record_ != nullptr; }
    void clear() {
        if (clear_ != nullptr) clear_();
    }
    std::vector<LogRecord> records() const {
        std::vector<LogRecord> out;
        if (!available()) return out;
        for (std::size_t i = 0; i < count_(); ++i) {
            std::uint32_t level = 0;
            char name[256] = {};
            char text[1024] = {};
            if (record_(i, &level, name, sizeof name, text, sizeof text) != 0) continue;
            std::string body = text;
            const std::size_t bar = body.find('|');
            // For "thread-id=12|error" the bar is at 12, so 13 characters go and "error" remains.
            // A text with a bar but without the prefix is kept whole.
            if (body.rfind("thread-id=", 0) == 0 && bar != std::string::npos) body.erase(0, bar + 1);
            out.push_back({level, name, body});
        }
        return out;
    }
    // Matches the whole stripped text, not a part of it.
    bool contains(std::uint32_t level, const std::string& text) const {
        for (const auto& r : records())
            if (r.level == level && r.text == text) return true;
        return false;
    }

private:
    void* hub_ = nullptr;
    void (*capture_)(int) = nullptr;
    std::size_t (*count_)() = nullptr;
    int (*record_)(std::size_t, std::uint32_t*, char*, std::size_t, char*, std::size_t) = nullptr;
    void (*clear_)() = nullptr;
};

}  // namespace coretest
