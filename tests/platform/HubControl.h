// Test access to the control functions of a loaded stand-in logging dispatcher.
#pragma once

#include "DynamicLibrary.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// One record read back from the dispatcher, with name and text as strings of its own.
struct CapturedRecord {
    std::uint32_t level = 0;
    std::string name;
    std::string text;
};

// Opens the dispatcher at the path (the same loaded instance as any other user of that
// file) and resolves its tfh_ functions.
class HubControl {
public:
    explicit HubControl(const std::string& path) : library_(path) {
        // Set before the open check and the binds, because either can throw, and library_ is then
        // destroyed with this setting already in force.
        library_.setUnloadOnDestroy(false);
        if (!library_.isOpen())
            throw std::runtime_error("cannot open " + path + ": " + library_.errorText());
        bind(setLevel, "tfh_set_level");
        bind(shareHandle, "tfh_share_handle");
        bind(handleOf, "tfh_handle_of");
        bind(capture, "tfh_capture");
        bind(capturedCount, "tfh_captured_count");
        bind(capturedRecord, "tfh_captured_record");
        bind(triggerLevelChange, "tfh_trigger_level_change");
        bind(triggerDetach, "tfh_trigger_detach");
        bind(attachedCount, "tfh_attached_count");
        bind(clear, "tfh_clear");
    }

    // Reads the count once, so records that arrive during the loop are left out. An index for
    // which the call returns anything but 0 is skipped, and the result can then be shorter than
    // capturedCount().
    std::vector<CapturedRecord> records() const {
        std::vector<CapturedRecord> out;
        for (std::size_t i = 0, n = capturedCount(); i < n; ++i) {
            char name[256];
            char text[1024];
            CapturedRecord r;
            if (capturedRecord(i, &r.level, name, sizeof name, text, sizeof text) == 0) {
                r.name = name;
                r.text = text;
                out.push_back(r);
            }
        }
        return out;
    }

    // Null only until the constructor has bound them: it throws at the first missing symbol, so a
    // constructed object has all of these pointers set.
    std::uint32_t (*setLevel)(const char*, std::uint32_t) = nullptr;
    std::uint32_t (*shareHandle)(const char*, const char*) = nullptr;
    std::uint32_t (*handleOf)(const char*) = nullptr;
    void (*capture)(int) = nullptr;
    std::size_t (*capturedCount)() = nullptr;
    // Takes the index, a place for the level, then the name and text buffers, each followed by its
    // size.
    int (*capturedRecord)(std::size_t, std::uint32_t*, char*, std::size_t, char*, std::size_t) = nullptr;
    void (*triggerLevelChange)(std::uint32_t, std::uint32_t) = nullptr;
    void (*triggerDetach)() = nullptr;
    std::size_t (*attachedCount)() = nullptr;
    void (*clear)() = nullptr;

private:
    // F is deduced from the pointer member, so the symbol is cast to that member's signature.
    // Nothing checks this against the library; a declaration above must match the exported
    // function.
    template <typename F>
    void bind(F& function, const char* name) {
        function = reinterpret_cast<F>(library_.symbol(name));
        if (function == nullptr)
            throw std::runtime_error(std::string("missing ") + name);
    }

    vexa::templates::platform::DynamicLibrary library_;
};
