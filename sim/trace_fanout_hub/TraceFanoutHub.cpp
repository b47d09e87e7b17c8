// Stand-in logging dispatcher: hands out logger handles and levels, receives records,
// writes each as one line "<level> <logger name> <text>" to standard error or to the file
// named by TRACE_FANOUT_HUB_FILE, and keeps them for tests when asked to.
#include "TraceFanoutHub.h"

#include "LoggingDispatcher.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Keeps the symbol visible to the dynamic loader even when the library is built with hidden
// visibility.
#define TFH_EXPORT __attribute__((visibility("default")))

namespace {

// One attached client. The instance pointer is the key for detaching, and a null callback is
// skipped when the triggers run.
struct Binding {
    void* instance;
    LoggingDispatcherDetachCallback onDetach;
    LoggingDispatcherLevelCallback onLevelChanged;
};

struct Record {
    std::uint32_t level;
    std::string name;
    std::string text;
};

// The whole state of the dispatcher, with every field guarded by the mutex. Levels belong to
// handles rather than names, so names sharing a handle also share its level. Handles count up from
// 1, which leaves 0 free as the answer for a null name.
struct Hub {
    std::mutex mutex;
    std::map<std::string, std::uint32_t> handleByName;
    std::map<std::uint32_t, std::string> nameByHandle; // first name of each handle
    std::map<std::uint32_t, std::uint32_t> levelByHandle;
    std::uint32_t nextHandle = 1;
    std::vector<Binding> bindings;
    bool capturing = false;
    std::vector<Record> captured;
};

// Never destroyed: bindings may log while the process ends.
Hub& hub() {
    static Hub* instance = new Hub;
    return *instance;
}

std::uint32_t defaultLevel() {
    const char* text = std::getenv("TRACE_FANOUT_HUB_LEVEL");
    std::uint32_t level = 0;
    if (text != nullptr) {
        const char* end = text + std::strlen(text);
        // The whole text must be a decimal number: "3" gives 3, while "3x" and "-1" give 0. A
        // number too large for 32 bits also ends as 0, because from_chars then leaves the level
        // untouched.
        if (std::from_chars(text, end, level).ptr != end)
            level = 0;
    }
    return level;
}

// Under the hub's mutex.
std::uint32_t handleOf(Hub& h, const std::string& name) {
    // The 0 is a placeholder, replaced at once for a new name. The environment's default level is
    // read only at this first registration, so later changes to the variable do not affect
    // existing handles.
    auto [it, inserted] = h.handleByName.try_emplace(name, 0);
    if (inserted) {
        it->second = h.nextHandle++;
        h.nameByHandle.emplace(it->second, name);
        h.levelByHandle.emplace(it->second, defaultLevel());
    }
    return it->second;
}

void registerLogger(const char* name, std::uint32_t* handle, std::uint32_t* level) {
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    // A null name is registered as the empty name, so the caller still gets a usable handle. A
    // level set earlier through tfh_set_level is the one answered here.
    const std::uint32_t found = handleOf(h, name != nullptr ? name : "");
    if (handle != nullptr)
        *handle = found;
    if (level != nullptr)
        *level = h.levelByHandle[found];
}

void writeLine(const Record& record) {
    const char* path = std::getenv("TRACE_FANOUT_HUB_FILE");
    // The variable is read and the file opened for each record, so a new path takes effect with
    // the next line. If the file cannot be opened, the line goes to standard error.
    std::FILE* out = path != nullptr && *path != '\0' ? std::fopen(path, "a") : stderr;
    if (out == nullptr)
        out = stderr;
    std::fprintf(out, "%u %s %s\n", static_cast<unsigned>(record.level), record.name.c_str(),
                 record.text.c_str());
    if (out != stderr)
        std::fclose(out);
    else
        std::fflush(out);
}

// Records are not filtered by level here; the level is only written and stored. The two trailing
// integers are ignored. Holding the mutex throughout keeps lines from different threads apart and
// in the same order as the capture list.
void receiveRecord(std::uint32_t handle, std::uint32_t level, const char* text, std::int32_t,
                   std::int32_t) {
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    auto name = h.nameByHandle.find(handle);
    // A handle that was never given out is still logged, under a made-up name: handle 7 shows as
    // "#7".
    Record record{level, name != h.nameByHandle.end() ? name->second : "#" + std::to_string(handle),
                  text != nullptr ? text : ""};
    // Must come before the capture, which moves the record's strings away.
    writeLine(record);
    if (h.capturing)
        h.captured.push_back(std::move(record));
}

std::int32_t attach(void* instance, LoggingDispatcherDetachCallback onDetach,
                    LoggingDispatcherLevelCallback onLevelChanged,
                    LoggingDispatcherRegisterFunction* registerFunction,
                    LoggingDispatcherRecordFunction* recordFunction) {
    if (registerFunction != nullptr)
        *registerFunction = &registerLogger;
    if (recordFunction != nullptr)
        *recordFunction = &receiveRecord;
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    // Duplicates are not checked: attaching the same instance twice makes two bindings.
    h.bindings.push_back({instance, onDetach, onLevelChanged});
    return 0;
}

void detach(void* instance) {
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    // Removes every binding of the instance; an unknown instance changes nothing.
    std::erase_if(h.bindings, [instance](const Binding& b) { return b.instance == instance; });
}

void copyText(const std::string& from, char* to, std::size_t size) {
    if (to == nullptr || size == 0)
        return;
    // Leaves one byte for the terminator: "hello" into 4 bytes becomes "hel". The check above for
    // size 0 keeps size - 1 from wrapping round.
    const std::size_t n = from.size() < size - 1 ? from.size() : size - 1;
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

} // namespace

extern "C" {

TFH_EXPORT LoggingDispatcherDescriptor logging_dispatcher_descriptor = {&attach, &detach};

TFH_EXPORT uint32_t tfh_set_level(const char* name, uint32_t level) {
    if (name == nullptr)
        return 0;
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    const std::uint32_t handle = handleOf(h, name);
    // Stored without telling the attached bindings; tfh_trigger_level_change is the call that
    // notifies them.
    h.levelByHandle[handle] = level;
    return handle;
}

TFH_EXPORT uint32_t tfh_share_handle(const char* name, const char* existing) {
    if (name == nullptr || existing == nullptr)
        return 0;
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    const std::uint32_t handle = handleOf(h, existing);
    // Replaces any earlier handle of the name. With A on 1 and B on 2, sharing B with A sends B to
    // 1, and records on 1 still show "A". Handle 2 keeps its own name and level for holders that
    // already have it.
    h.handleByName[name] = handle;
    return handle;
}

TFH_EXPORT uint32_t tfh_handle_of(const char* name) {
    if (name == nullptr)
        return 0;
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    return handleOf(h, name);
}

TFH_EXPORT void tfh_capture(int on) {
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    h.capturing = on != 0;
}

TFH_EXPORT size_t tfh_captured_count(void) {
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    return h.captured.size();
}

TFH_EXPORT int tfh_captured_record(size_t index, uint32_t* level, char* name, size_t nameSize,
                                   char* text, size_t textSize) {
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    // Indexes follow arrival order from 0. A failed call leaves the outputs untouched.
    if (index >= h.captured.size())
        return -1;
    const Record& record = h.captured[index];
    if (level != nullptr)
        *level = record.level;
    copyText(record.name, name, nameSize);
    copyText(record.text, text, textSize);
    return 0;
}

TFH_EXPORT void tfh_trigger_level_change(uint32_t handle, uint32_t level) {
    std::vector<Binding> bindings;
    {
        Hub& h = hub();
        std::lock_guard lock(h.mutex);
        // An unknown handle gets no stored level, but the callbacks below still receive it.
        if (h.nameByHandle.count(handle) != 0)
            h.levelByHandle[handle] = level;
        // The copy lets the loop run unlocked. The mutex is not recursive, so a callback that
        // registers a logger under the lock would deadlock.
        bindings = h.bindings;
    }
    // Called outside the hub's lock: a binding may register or log from its callback.
    for (const Binding& b : bindings)
        if (b.onLevelChanged != nullptr)
            b.onLevelChanged(handle, level);
}

TFH_EXPORT void tfh_trigger_detach(void) {
    std::vector<Binding> bindings;
    {
        Hub& h = hub();
        std::lock_guard lock(h.mutex);
        // The list is emptied before any callback runs, so a second trigger does not repeat these
        // callbacks, and a binding attached from within one stays attached.
        bindings.swap(h.bindings);
    }
    for (const Binding& b : bindings)
        if (b.onDetach != nullptr)
            b.onDetach(b.instance);
}

TFH_EXPORT size_t tfh_attached_count(void) {
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    return h.bindings.size();
}

TFH_EXPORT void tfh_clear(void) {
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    // Only the records go; capturing stays on or off as it was, and names, handles and levels
    // remain.
    h.captured.clear();
}

} // extern "C"
