// Stand-in of the hardware-applet runtime: loads design texts and answers register and
// event queries about them.

#include <vexa/host_api.h>
#include <vexa/sim_control.h>

#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "DesignStore.h"

namespace vexa::sim {
namespace {

// This is 67,108,864 bytes. The size is tested before the text buffer grows, so a larger file is
// refused without being read.
constexpr std::streamoff kMaxFileSize = 64 << 20;

// One attempt to load or release a design, failed ones included. A failed load has handle 0, and
// loads carry result 0 either way; a release carries 0, or -1 when its handle was not loaded.
struct JournalEntry {
    int32_t what;
    BitrunAppletHandle handle;
    std::string source;
    int32_t result;
};

// Everything here is shared by all callers under `lock`. The `loaded` and `parsed` members may own
// the same design, so a release or an eviction from one leaves the other's copy alive.
struct Runtime {
    std::mutex lock;
    std::map<BitrunAppletHandle, std::shared_ptr<const LoadedDesign>> loaded;
    // Starts at 1 because 0 is what a failed load returns. simrun_reset does not rewind it, so a
    // handle from before a reset does not come to name a later design.
    BitrunAppletHandle nextHandle = 1;
    std::vector<JournalEntry> journal;
    std::string chosenDesign;
    bool useChosen = false;
    bool failLoads = false;
    std::string lastError;
    // Designs already parsed, by their text: a design is never changed once parsed, so a
    // load of the same text again shares it. The oldest of more than kParsedCap goes.
    std::vector<std::pair<std::string, std::shared_ptr<const LoadedDesign>>> parsed;
};

constexpr std::size_t kParsedCap = 8;

Runtime& runtime() {
    static Runtime* r = new Runtime;  // never destroyed: designs may be released at exit
    return *r;
}

// The caller must hold `r.lock`. The returned copy shares ownership, so the design stays usable
// after the lock is gone, even if its handle is released meanwhile.
std::shared_ptr<const LoadedDesign> find(Runtime& r, BitrunAppletHandle h) {
    auto it = r.loaded.find(h);
    return it == r.loaded.end() ? nullptr : it->second;
}

// The parsed design of a text, from the runtime's store of parsed texts or parsed now;
// null with `error` set when the text is not a valid design.
std::shared_ptr<const LoadedDesign> parsedDesign(Runtime& r, std::string_view text,
                                                 std::string& error) {
    // The whole text is compared, not a hash, and the scan is short because the list holds at most
    // kParsedCap texts.
    for (const auto& [known, design] : r.parsed)
        if (known == text) return design;
    auto d = std::make_shared<LoadedDesign>();
    if (!parseDesign(text, d->design, error)) return nullptr;
    // The descriptors borrow the name pointers from `d->design`, so this runs once parsing is
    // over, and the design must not be copied or changed later. Gaps get a descriptor too, which
    // keeps both lists on the same indexes.
    for (const auto& e : d->design.events) d->events.push_back({e.name.c_str(), e.kind});
    // A hit does not move its entry, so the first one added goes first: a ninth text pushes out
    // the first. Handles that still use that design keep it alive.
    if (r.parsed.size() >= kParsedCap) r.parsed.erase(r.parsed.begin());
    r.parsed.emplace_back(std::string(text), d);
    return d;
}

// Both load calls end here: it picks the text, parses it or shares an earlier parse, assigns a
// handle and journals the attempt, all under one lock. Two loads of the same text get different
// handles to one design.
BitrunAppletHandle load(int32_t what, std::string_view text, const std::string& source,
                        bool sourceIsName) {
    Runtime& r = runtime();
    std::lock_guard guard(r.lock);
    std::shared_ptr<const LoadedDesign> d;
    std::string error;
    bool ok = !r.failLoads;
    if (!ok) error = "loads fail by request";
    if (ok) {
        // A design chosen by simrun_useDesign replaces the caller's text, whatever that was.
        d = parsedDesign(r, r.useChosen ? std::string_view(r.chosenDesign) : text, error);
        ok = d != nullptr;
    }
    BitrunAppletHandle handle = 0;
    if (ok && r.nextHandle > 0) {
        handle = r.nextHandle++;
        r.loaded.emplace(handle, d);
        r.lastError.clear();
    } else {
        r.lastError = error;
    }
    // A load from memory has no file name, so its entry takes the name of the parsed design; if it
    // fails, the entry keeps the empty source.
    r.journal.push_back({what, handle, sourceIsName && ok ? d->design.name : source, 0});
    return handle;
}

} // namespace

std::shared_ptr<const LoadedDesign> findLoadedDesign(BitrunAppletHandle handle) {
    Runtime& r = runtime();
    std::lock_guard guard(r.lock);
    return find(r, handle);
}

} // namespace vexa::sim

using namespace vexa::sim;

extern "C" {

// A null image becomes an empty text, which the parser refuses unless a chosen design takes its
// place. Exceptions end here as 0, because they must not cross the C interface.
BitrunAppletHandle bitrun_loadAppletFromMemory(const void* image, uint32_t size, int32_t flags) {
    try {
        std::string_view text;
        if (image) text = std::string_view(static_cast<const char*>(image), size);
        return load(SIMRUN_LOAD_MEMORY, text, "", true);
    } catch (...) {
        return 0;
    }
}

// Fails before parsing when the board code differs or the file cannot be read whole, and journals
// that failure here, since load() is not reached. With a chosen design neither matters, as load()
// ignores the text then.
BitrunAppletHandle bitrun_loadAppletFromFile(const char* fileName, int32_t boardModelCode,
                                             int32_t flags) {
    try {
        std::string source = fileName ? fileName : "";
        std::string text;
        bool readable = false;
        if (fileName && *fileName && boardModelCode == VEXA_BOARD_MODEL_CODE) {
            // Opening at the end makes tellg() report the size; the seek back to 0 below is needed
            // before reading.
            std::ifstream in(fileName, std::ios::binary | std::ios::ate);
            std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
            if (size >= 0 && size <= kMaxFileSize) {
                text.resize(static_cast<size_t>(size));
                in.seekg(0);
                readable = static_cast<bool>(in.read(text.data(), size));
            }
        }
        if (!readable && !runtime().useChosen) {
            Runtime& r = runtime();
            std::lock_guard guard(r.lock);
            r.lastError = boardModelCode == VEXA_BOARD_MODEL_CODE ? "cannot read the design file"
                                                                  : "wrong board model code";
            r.journal.push_back({SIMRUN_LOAD_FILE, 0, source, 0});
            return 0;
        }
        return load(SIMRUN_LOAD_FILE, text, source, false);
    } catch (...) {
        return 0;
    }
}

int32_t bitrun_releaseApplet(BitrunAppletHandle applet) {
    Runtime& r = runtime();
    std::lock_guard guard(r.lock);
    int32_t result = r.loaded.erase(applet) ? 0 : -1;
    // The design is already released at this point, so a failure to grow the journal must not
    // change the result.
    try {
        r.journal.push_back({SIMRUN_RELEASE, applet, "", result});
    } catch (...) {
    }
    return result;
}

int32_t bitrun_getRegisterCount(BitrunAppletHandle applet) {
    auto d = findLoadedDesign(applet);
    return d ? static_cast<int32_t>(d->design.registers.size()) : -1;
}

// Register numbers count from 1 and are positions in the design's list, not register ids: with
// three registers, 1 to 3 are valid and 0 gives null.
const char* bitrun_getRegisterName(BitrunAppletHandle applet, int32_t number) {
    auto d = findLoadedDesign(applet);
    if (!d || number < 1 || static_cast<size_t>(number) > d->design.registers.size()) return nullptr;
    return d->design.registers[static_cast<size_t>(number) - 1].name.c_str();
}

int32_t bitrun_getRegisterIdByName(BitrunAppletHandle applet, const char* name) {
    auto d = findLoadedDesign(applet);
    if (!d || !name) return -1;
    for (const auto& reg : d->design.registers)
        if (reg.name == name) return reg.id;
    return -1;
}

// The parser refuses widths below 1, so 0 can only mean an unknown handle or register.
int32_t bitrun_getRegisterBitWidth(BitrunAppletHandle applet, int32_t registerId) {
    auto d = findLoadedDesign(applet);
    const DesignRegister* reg = d ? d->design.findRegister(registerId) : nullptr;
    return reg ? reg->bits : 0;
}

int32_t bitrun_isRegisterWritable(BitrunAppletHandle applet, int32_t registerId) {
    auto d = findLoadedDesign(applet);
    const DesignRegister* reg = d ? d->design.findRegister(registerId) : nullptr;
    return reg && reg->writable ? 1 : 0;
}

// Indexes count from 0. A gap also gives null although later indexes may hold events, so null does
// not mark the end of the list.
const EventDescriptor* bitrun_getEventDescriptor(BitrunAppletHandle applet, int32_t index) {
    auto d = findLoadedDesign(applet);
    if (!d || index < 0 || static_cast<size_t>(index) >= d->events.size()) return nullptr;
    const auto i = static_cast<size_t>(index);
    return d->design.events[i].gap ? nullptr : &d->events[i];
}

// ------------------------------------------------------------------ test control

void simrun_reset(void) {
    Runtime& r = runtime();
    std::lock_guard guard(r.lock);
    r.loaded.clear();
    r.journal.clear();
    r.parsed.clear();
    r.chosenDesign.clear();
    r.useChosen = false;
    r.failLoads = false;
    r.lastError.clear();
}

int32_t simrun_journalCount(void) {
    Runtime& r = runtime();
    std::lock_guard guard(r.lock);
    return static_cast<int32_t>(r.journal.size());
}

// `out` receives a pointer into the journal's own string, so copy the source before another load,
// release or reset changes the journal.
int32_t simrun_journalEntry(int32_t index, SimRunEvent* out) {
    Runtime& r = runtime();
    std::lock_guard guard(r.lock);
    if (!out || index < 0 || static_cast<size_t>(index) >= r.journal.size()) return -1;
    const JournalEntry& e = r.journal[static_cast<size_t>(index)];
    *out = {e.what, e.handle, e.source.c_str(), e.result};
    return 0;
}

int32_t simrun_loadedCount(void) {
    Runtime& r = runtime();
    std::lock_guard guard(r.lock);
    return static_cast<int32_t>(r.loaded.size());
}

// The text is parsed here only to reject a bad one early; load() parses it again or finds it in
// the store. A rejected text leaves the earlier choice in force, and null ends the choice.
int32_t simrun_useDesign(const char* text) {
    try {
        Runtime& r = runtime();
        std::lock_guard guard(r.lock);
        if (!text) {
            r.useChosen = false;
            r.chosenDesign.clear();
            return 0;
        }
        Design probe;
        std::string error;
        if (!parseDesign(text, probe, error)) {
            r.lastError = error;
            return -1;
        }
        r.chosenDesign = text;
        r.useChosen = true;
        return 0;
    } catch (...) {
        return -1;
    }
}

// Takes precedence over a chosen design: load() does not parse at all while this is set.
void simrun_failLoads(int32_t enabled) {
    Runtime& r = runtime();
    std::lock_guard guard(r.lock);
    r.failLoads = enabled != 0;
}

const char* simrun_lastError(void) {
    Runtime& r = runtime();
    std::lock_guard guard(r.lock);
    return r.lastError.c_str();
}

} // extern "C"
