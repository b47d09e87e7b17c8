// Stand-in of the host frame-grabber library: opens grabbers on designs loaded by the
// runtime stand-in, keeps their design-parameter values indexed by id, and answers the
// host's own public parameters, acquisition, counters and status as a small simulated
// board with its trigger generators. The host variants (CMakeLists.txt) keep some of its
// functions out of the exports.
//
// Exported functions call only internal ones, never each other, so that an applet loaded
// into the same process, which exports the same names, never takes their place.

#include <vexa/host_api.h>
#include <vexa/sim_control.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "DesignStore.h"
#include "ParameterTree.h"

namespace vexa::sim {
namespace {

// Simulates grabbers in memory, from open to free. An open builds a Grabber from a loaded design
// and puts the stored presets and failures on it; after that a set or get call finds the grabber
// by its address and the parameter by its id, checks type, access and bounds, and moves 64-bit
// cells. Writes on an open grabber, refused ones too, go into a journal, and a write to a trigger
// parameter starts a generator whose end is noticed when values are read. One process-wide State
// under one lock joins the host calls with the simhost_ controls that steer them.
constexpr size_t kJournalCap = size_t(1) << 18;

// ---------------------------------------------------------------- host public ids

struct HostId {
    int32_t id;
    const char* name;
    bool writable;
    int64_t initial;  // -1: the DMA index itself
};

// The position in this table also indexes Grabber::hostValues and State::hostFailures, so an added
// row needs no change there: both are sized by kHostIdCount.
constexpr HostId kHostIds[] = {
    {600, "FG_TIMEOUT", true, 1000000},  {601, "FG_APC_STOP_TIMEOUT", true, 0},
    {2050, "FG_CAMSTATUS_EXTENDED", false, 1}, {3050, "FG_NR_OF_DMAS", false, 2},
    {3060, "FG_NR_OF_CAMS", false, 2},   {3080, "FG_DMA_PORT", false, -1},
    {3090, "FG_CAM_PORT", false, -1},    {5210, "FG_TRANSFER_LEN", true, 0},
    {24092, "FG_DMASTATUS", false, 0},
};
constexpr size_t kHostIdCount = std::size(kHostIds);

// Gives the table position, not the id: 601 gives 1. A result of -1 sends setParameter and
// getParameter on to the design's parameters.
int hostIdIndex(int32_t id) {
    for (size_t i = 0; i < kHostIdCount; ++i)
        if (kHostIds[i].id == id) return static_cast<int>(i);
    return -1;
}

// Codes that replace the answer of a write or a read; 0 means no failure is injected for that
// direction.
struct Failure {
    int32_t set = 0;
    int32_t get = 0;
};

// ------------------------------------------------------------------------ grabber

// A trigger generator of a grabber (a `trigger-generator` line of its design): idle, or
// working on a trigger until `until` on the host's clock. Its status parameter's cell
// shows which: 0 while it works, 1 while it is idle.
struct Generator {
    const DesignGenerator* design = nullptr;
    // Points at the status parameter's first cell inside Grabber::cells, so a change of state is
    // at once what a read of that parameter gives.
    uint64_t* status = nullptr;
    // Also a pointer into the cells: startWork reads the period at the moment of the trigger, and
    // a later write to it does not move an end already set.
    const uint64_t* period = nullptr;
    bool working = false;
    int64_t until = 0;
};

constexpr uint64_t kGeneratorBusy = 0, kGeneratorIdle = 1;

// The entry of one parameter id. An id that the design does not use keeps a null param, and a used
// one has either cells or text set, never both.
struct Slot {
    const DesignParam* param = nullptr;
    uint64_t* cells = nullptr;   // count cells
    std::string* text = nullptr; // string parameters
    Failure failure;
    Generator* starts = nullptr;   // a write sets this generator to work (its trigger)
    Generator* reports = nullptr;  // shows this generator's state (its status)
};

// Progress of one DMA channel. No pictures are produced over time; the count moves when a caller
// asks for it.
struct DmaState {
    bool acquiring = false;
    int64_t picture = 0;
    int64_t limit = 0;  // 0: endless
};

struct Grabber {
    // Shared ownership keeps the design alive: the slots and generators hold plain pointers to its
    // parameters and generator lines.
    std::shared_ptr<const LoadedDesign> design;
    BitrunAppletHandle applet = 0;
    VexaBoardHandle board = 0;
    std::vector<Slot> byId;
    // One flat store for the elements of all numeric parameters. Slots and generators point into
    // it, so it must not be resized after makeGrabber has handed out those pointers.
    std::vector<uint64_t> cells;
    // A deque, because growing it at the end leaves the earlier strings in place and the slots
    // keep pointers to them.
    std::deque<std::string> texts;
    std::vector<Generator> generators;
    int64_t hostValues[kHostIdCount][SIMHOST_DMA_COUNT] = {};
    DmaState dma[SIMHOST_DMA_COUNT];
    std::unique_ptr<ParameterTree> tree;
    int32_t lastError = 0;
};

// ------------------------------------------------------------------ process state

struct Record {
    // Not owned: it points into kHostIds, into a parameter name of a design held by
    // State::journalDesigns, or at an empty literal for an unknown id.
    const char* name;
    int32_t id;
    char value[64];
    uint32_t dma;
    int32_t type;
    int32_t result;
};

// An injected answer for a whole function: what the call returns and what the grabber then reports
// as its last error, which may differ.
struct CallFailure {
    int32_t result = 0;
    int32_t lastError = 0;
};

struct State {
    // Guards everything below and the contents of the open grabbers. It is not recursive, so
    // helpers that take a State& expect it to be held already and must not lock it again.
    std::mutex lock;
    std::vector<Grabber*> open;
    std::deque<Record> journal;
    // Keeps designs alive after their grabbers are freed, because journal records still point at
    // the parameter names in them.
    std::vector<std::shared_ptr<const LoadedDesign>> journalDesigns;
    // Kept by parameter name rather than id, so that applyNamed can put them on a later grabber
    // whose design gives the name another id.
    std::map<std::string, std::string> presets;
    std::vector<std::tuple<int32_t, uint32_t, int64_t>> hostPresets;
    std::map<std::string, Failure> failures;
    Failure hostFailures[kHostIdCount];
    int32_t writesUntilFailure = 0;
    int32_t nthWriteCode = 0;
    std::map<std::string, CallFailure> callFailures;
    std::map<int32_t, int32_t> status;
    bool failOpen = false;
    int32_t openError = 0;
    int32_t processLastError = 0;
    int32_t opens = 0;
    int32_t lastOpenFlags = 0;
    std::string lastOpenName;
    // Buffers handed out by string reads and not yet returned. They belong to the process, not to
    // one grabber, and outlive the grabber they were read from.
    std::unordered_set<char*> strings;
    std::string lastSavedConfig;
    std::string peek;
    int64_t testClock = -1;  // ns; negative: the steady clock
};

State& state() {
    static State* s = new State;  // never destroyed: grabbers may be freed at exit
    return *s;
}

// Compares the handle with the open grabbers by address and does not read through it, so a handle
// that is already freed is refused without touching its memory.
Grabber* find(State& s, VexaGrabber* h) {
    auto* g = reinterpret_cast<Grabber*>(h);
    if (!g) return nullptr;
    return std::find(s.open.begin(), s.open.end(), g) != s.open.end() ? g : nullptr;
}

// Stores the code as the grabber's last error and passes it on, so a success with code 0 also
// clears an earlier error.
int32_t done(Grabber* g, int32_t code) {
    g->lastError = code;
    return code;
}

const CallFailure* callFailure(State& s, const char* function) {
    if (s.callFailures.empty()) return nullptr;
    auto it = s.callFailures.find(function);
    return it == s.callFailures.end() ? nullptr : &it->second;
}

// ------------------------------------------------------------ trigger generators

int64_t now(const State& s) {
    if (s.testClock >= 0) return s.testClock;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void becomeIdle(Generator& g) {
    g.working = false;
    *g.status = kGeneratorIdle;
}

// A generator whose period has passed is idle again.
void settle(const State& s, Generator& g) {
    // No thread or timer ends the work; it ends here, when someone looks. With `until` at 1500 a
    // look at 1499 still finds it working and one at 1500 makes it idle.
    if (g.working && now(s) >= g.until) becomeIdle(g);
}

void settleAll(const State& s, Grabber& g) {
    for (Generator& generator : g.generators) settle(s, generator);
}

// A trigger: the generator works for one period, as its period parameter holds it now.
void startWork(const State& s, Generator& g) {
    const int64_t start = now(s);
    const int64_t length = workNanoseconds(*g.design, *g.period);
    // Compares before adding, as the sum could overflow a signed number. A start of 1000 with a
    // length of 500 gives 1500; a sum past the largest value is held at that value.
    g.until = start > std::numeric_limits<int64_t>::max() - length ? std::numeric_limits<int64_t>::max()
                                                                 : start + length;
    g.working = true;
    *g.status = kGeneratorBusy;
}

// Another time source: a time of one clock means nothing on the other, so a change between
// the steady clock and a test clock ends every generator's work; moving a test clock does not.
void useClock(State& s, int64_t clock) {
    // Only a change of sign is a change of source: from -1 to 5 ends the work, while from 5 to 900
    // keeps it and lets the next settle compare it with the new time.
    if ((clock < 0) != (s.testClock < 0))
        for (Grabber* g : s.open)
            for (Generator& generator : g->generators)
                if (generator.working) becomeIdle(generator);
    s.testClock = clock < 0 ? -1 : clock;
}

// --------------------------------------------------------------- value helpers

bool setFromText(Slot& slot, std::string_view text) {
    const DesignParam& p = *slot.param;
    if (p.type == ValueType::String) {
        // Cut to 255 bytes, the longest text that a read can return together with its closing
        // zero.
        slot.text->assign(text.substr(0, kTextCapacity - 1));
        return true;
    }
    uint32_t i = 0;
    size_t pos = 0;
    while (true) {
        size_t comma = text.find(',', pos);
        std::string_view item = text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        // A list longer than the array is refused, a shorter one leaves the remaining elements as
        // they were. Items are stored as they are parsed: "7,8,x" on four elements stores 7 and 8
        // and then answers false.
        if (i >= p.count || !parseValue(p, item, slot.cells[i])) return false;
        ++i;
        if (comma == std::string_view::npos) return true;
        pos = comma + 1;
    }
}

// A preset value, as the board shows it. A preset of a generator's status ends the
// generator's work: the value holds until the next trigger.
bool preset(Slot& slot, std::string_view text) {
    if (!setFromText(slot, text)) return false;
    // Clears the flag without becomeIdle, which would overwrite the preset cell with 1. With the
    // flag cleared, settle also leaves the cell alone.
    if (slot.reports) slot.reports->working = false;
    return true;
}

// Runs on a fresh grabber after makeGrabber, so presets win over the design's initial values and
// over the idle state of the generators. Names that the design lacks are skipped.
void applyNamed(State& s, Grabber& g) {
    for (auto& [name, value] : s.presets) {
        const DesignParam* p = g.design->design.findParam(name);
        if (p) preset(g.byId[static_cast<size_t>(p->id)], value);
    }
    for (auto& [name, f] : s.failures) {
        const DesignParam* p = g.design->design.findParam(name);
        if (p) g.byId[static_cast<size_t>(p->id)].failure = f;
    }
    // The index cannot be -1 here, because simhost_presetHostValue stores only known ids and
    // channels in range. Entries apply in the order they were added, so the last one for an id and
    // channel wins.
    for (auto& [id, dma, value] : s.hostPresets) g.hostValues[hostIdIndex(id)][dma] = value;
}

std::unique_ptr<Grabber> makeGrabber(std::shared_ptr<const LoadedDesign> d, VexaBoardHandle board,
                                     BitrunAppletHandle applet) {
    auto g = std::make_unique<Grabber>();
    g->design = std::move(d);
    g->applet = applet;
    g->board = board;
    const Design& design = g->design->design;
    size_t cellCount = 0;
    // The total is counted first so that the cells are allocated once, before any slot points into
    // them. A scalar and an array of 4 need 5 cells; strings need none.
    for (const auto& p : design.params)
        if (p.type != ValueType::String) cellCount += p.count;
    g->cells.resize(cellCount);
    // One more than the largest id, so that the id itself is the index. Entry 0 and gaps between
    // ids stay empty, and designSlot turns them away.
    g->byId.resize(static_cast<size_t>(design.maxParamId) + 1);
    size_t next = 0;
    for (const auto& p : design.params) {
        Slot& slot = g->byId[static_cast<size_t>(p.id)];
        slot.param = &p;
        if (p.type == ValueType::String) {
            std::string& t = g->texts.emplace_back();
            t.reserve(kTextCapacity);
            t = p.initText;
            slot.text = &t;
        } else {
            slot.cells = &g->cells[next];
            std::fill_n(slot.cells, p.count, p.init);
            next += p.count;
        }
    }
    // Every generator starts idle, whatever its status parameter's initial value.
    g->generators.resize(design.generators.size());
    for (size_t i = 0; i < design.generators.size(); ++i) {
        const DesignGenerator& d = design.generators[i];
        Generator& generator = g->generators[i];
        generator.design = &d;
        // Links by id straight into the slots, so the parameter loop above must have run first;
        // the cells pointers would still be null otherwise.
        generator.period = g->byId[static_cast<size_t>(d.period)].cells;
        Slot& status = g->byId[static_cast<size_t>(d.status)];
        generator.status = status.cells;
        status.reports = &generator;
        g->byId[static_cast<size_t>(d.trigger)].starts = &generator;
        becomeIdle(generator);
    }
    for (size_t i = 0; i < kHostIdCount; ++i)
        for (uint32_t dma = 0; dma < SIMHOST_DMA_COUNT; ++dma)
            g->hostValues[i][dma] = kHostIds[i].initial < 0 ? dma : kHostIds[i].initial;
    return g;
}

// Formats the value of a set call for the journal, cut to the record's size.
void describe(const Slot* slot, const void* value, int32_t type, char (&out)[64]) {
    std::string text;
    char buf[40];
    auto num = [&](auto v) { return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr); };
    switch (type) {
    case VEXA_VALUE_INT32:
    case VEXA_VALUE_UINT32:
        // A parameter that takes a whole 64-bit cell under the 32-bit codes shows all of it.
        if (slot != nullptr && slot->param->wholeCell) text = num(*static_cast<const uint64_t*>(value));
        else if (type == VEXA_VALUE_INT32) text = num(*static_cast<const int32_t*>(value));
        else text = num(*static_cast<const uint32_t*>(value));
        break;
    case VEXA_VALUE_INT64: text = num(*static_cast<const int64_t*>(value)); break;
    case VEXA_VALUE_UINT64: text = num(*static_cast<const uint64_t*>(value)); break;
    case VEXA_VALUE_DOUBLE: text = num(*static_cast<const double*>(value)); break;
    case VEXA_VALUE_TEXT: text.assign(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), 63)); break;
    case VEXA_VALUE_INDEXED: {
        auto* v = static_cast<const IndexedValue*>(value);
        text = "[" + num(v->index) + "]" + num(v->value);
        break;
    }
    case VEXA_VALUE_FIELD_BLOCK: {
        auto* b = static_cast<const FieldValueBlock*>(value);
        text = "[" + num(b->firstIndex) + "]";
        // Stops once the text fills the record, so a long run is not formatted to its end. A run
        // from index 2 with the values 5, 6 and 7 shows as [2]5,6,7.
        for (uint32_t i = 0; b->values && i < b->count && text.size() < 63; ++i) {
            if (i) text += ',';
            switch (b->valueType) {
            case 1: case 2: text += num(static_cast<const int32_t*>(b->values)[i]); break;
            case 3: case 4: text += num(static_cast<const int64_t*>(b->values)[i]); break;
            case 5: text += num(static_cast<const double*>(b->values)[i]); break;
            default: i = b->count; break;
            }
        }
        break;
    }
    default: break;
    }
    // Leaves room for the closing zero: at most 63 characters are kept of any value.
    size_t n = std::min(text.size(), sizeof out - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The caller holds the lock and passes a null value when it must not be read; the record then has
// an empty value text but still tells id, type and result.
void journal(State& s, const char* name, int32_t id, const void* value, uint32_t dma, int32_t type,
             int32_t result, const Slot* slot) {
    // Past 262144 records further writes still take effect but are no longer recorded, which
    // bounds the memory of a long run.
    if (s.journal.size() >= kJournalCap) return;
    Record& r = s.journal.emplace_back();
    r.name = name;
    r.id = id;
    r.value[0] = '\0';
    if (value) describe(slot, value, type, r.value);
    r.dma = dma;
    r.type = type;
    r.result = result;
}

// ------------------------------------------------------------ typed get and set

bool fitsScalar(const DesignParam& p, int32_t type) {
    if (p.isArray()) return false;
    switch (p.type) {
    case ValueType::UInt32:
    case ValueType::Int32: return type == VEXA_VALUE_INT32 || type == VEXA_VALUE_UINT32;
    case ValueType::UInt64:
    case ValueType::Int64:
        return type == VEXA_VALUE_INT64 || type == VEXA_VALUE_UINT64 ||
               (p.wholeCell && (type == VEXA_VALUE_INT32 || type == VEXA_VALUE_UINT32));
    case ValueType::Double: return type == VEXA_VALUE_DOUBLE;
    // Both text forms pass here because a read accepts both; setDesign refuses the string form for
    // writes itself.
    case ValueType::String: return type == VEXA_VALUE_TEXT || type == VEXA_VALUE_STRING;
    }
    return false;
}

// The value types 1 and 2 stand for 32-bit elements, 3 and 4 for 64-bit ones and 5 for doubles.
// describe reads blocks by the same numbers, so the two must stay in step.
bool blockFits(const DesignParam& p, int32_t valueType) {
    switch (p.type) {
    case ValueType::UInt32:
    case ValueType::Int32: return valueType == 1 || valueType == 2;
    case ValueType::UInt64:
    case ValueType::Int64: return valueType == 3 || valueType == 4;
    case ValueType::Double: return valueType == 5;
    case ValueType::String: return false;
    }
    return false;
}

// Reads one element of a caller's value of the parameter's element width.
uint64_t fromCaller(const DesignParam& p, const void* src, size_t i) {
    if (p.type == ValueType::Double) return std::bit_cast<uint64_t>(static_cast<const double*>(src)[i]);
    if (p.is64()) return truncateToWidth(p, static_cast<const uint64_t*>(src)[i]);
    uint32_t raw = static_cast<const uint32_t*>(src)[i];
    // Widens by the parameter's sign before cutting to its width: 0xffffffff becomes -1 for a
    // signed parameter and 4294967295 for an unsigned one.
    uint64_t wide = p.isSigned() ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(raw))) : raw;
    return truncateToWidth(p, wide);
}

// The counterpart of fromCaller: 8 bytes are written for doubles and 64-bit parameters, wholeCell
// ones under a 32-bit code included, and 4 bytes for the rest.
void toCaller(const DesignParam& p, uint64_t cell, void* dst, size_t i) {
    if (p.type == ValueType::Double || p.is64()) static_cast<uint64_t*>(dst)[i] = cell;
    else static_cast<uint32_t*>(dst)[i] = static_cast<uint32_t>(cell);
}

// Checks type before access and access before bounds, so a wrong type on a read-only parameter
// answers with the type error. A refused write changes no cell.
int32_t setDesign(Slot& slot, const void* value, int32_t type) {
    const DesignParam& p = *slot.param;
    if (type == VEXA_VALUE_FIELD_BLOCK || type == VEXA_VALUE_INDEXED) {
        if (!p.isArray() || p.type == ValueType::String) return SIMHOST_E_INVALID_TYPE;
    } else if (!fitsScalar(p, type) || type == VEXA_VALUE_STRING) {
        return SIMHOST_E_INVALID_TYPE;
    }
    if (p.access == Access::ReadOnly) return SIMHOST_E_READ_ONLY;
    if (type == VEXA_VALUE_FIELD_BLOCK) {
        auto* b = static_cast<const FieldValueBlock*>(value);
        if (!blockFits(p, b->valueType)) return SIMHOST_E_INVALID_TYPE;
        // The first test keeps the subtraction from wrapping, and subtracting avoids a sum that
        // could overflow. With 8 elements, a run of 3 from index 6 is refused, because only 2 are
        // left.
        if (b->firstIndex >= p.count || b->count > p.count - b->firstIndex) return SIMHOST_E_INDEX;
        if (b->count && !b->values) return SIMHOST_E_NULL_VALUE;
        for (uint32_t i = 0; i < b->count; ++i) slot.cells[b->firstIndex + i] = fromCaller(p, b->values, i);
        return 0;
    }
    if (type == VEXA_VALUE_INDEXED) {
        auto* v = static_cast<const IndexedValue*>(value);
        if (p.type == ValueType::Double) return SIMHOST_E_INVALID_TYPE;
        if (v->index >= p.count) return SIMHOST_E_INDEX;
        // The 32-bit value is sign-extended before it is cut: -1 becomes 255 in an 8-bit unsigned
        // element and all ones in a 64-bit one.
        slot.cells[v->index] = truncateToWidth(p, static_cast<uint64_t>(static_cast<int64_t>(v->value)));
        return 0;
    }
    if (p.type == ValueType::String) {
        auto* text = static_cast<const char*>(value);
        // Looks at no more than 255 bytes of the caller's text, so a longer one is cut and needs
        // no closing zero within that range.
        slot.text->assign(text, strnlen(text, kTextCapacity - 1));
        return 0;
    }
    slot.cells[0] = fromCaller(p, value, 0);
    return 0;
}

// Mirrors setDesign's checks, with write-only in place of read-only. It needs the State only to
// register string copies.
int32_t getDesign(State& s, Slot& slot, void* value, int32_t type) {
    const DesignParam& p = *slot.param;
    if (type == VEXA_VALUE_FIELD_BLOCK || type == VEXA_VALUE_INDEXED) {
        if (!p.isArray() || p.type == ValueType::String) return SIMHOST_E_INVALID_TYPE;
    } else if (!fitsScalar(p, type)) {
        return SIMHOST_E_INVALID_TYPE;
    }
    if (p.access == Access::WriteOnly) return SIMHOST_E_WRITE_ONLY;
    if (type == VEXA_VALUE_FIELD_BLOCK) {
        auto* b = static_cast<FieldValueBlock*>(value);
        if (!blockFits(p, b->valueType)) return SIMHOST_E_INVALID_TYPE;
        if (b->firstIndex >= p.count || b->count > p.count - b->firstIndex) return SIMHOST_E_INDEX;
        if (b->count && !b->values) return SIMHOST_E_NULL_VALUE;
        for (uint32_t i = 0; i < b->count; ++i) toCaller(p, slot.cells[b->firstIndex + i], b->values, i);
        return 0;
    }
    if (type == VEXA_VALUE_INDEXED) {
        auto* v = static_cast<IndexedValue*>(value);
        if (p.type == ValueType::Double) return SIMHOST_E_INVALID_TYPE;
        if (v->index >= p.count) return SIMHOST_E_INDEX;
        // Only the low 32 bits fit the caller's struct; a 64-bit element is read in full through a
        // field block.
        v->value = static_cast<int32_t>(slot.cells[v->index]);
        return 0;
    }
    if (type == VEXA_VALUE_TEXT) {
        // Writes up to 255 bytes and a closing zero, so the caller's buffer must hold 256 bytes
        // unless the text is known to be shorter.
        size_t n = std::min(slot.text->size(), kTextCapacity - 1);
        std::memcpy(value, slot.text->data(), n);
        static_cast<char*>(value)[n] = '\0';
        return 0;
    }
    if (type == VEXA_VALUE_STRING) {
        // The caller owns this copy until it returns it through Fg_freeParameterStringWithType,
        // which finds it by the address registered here.
        char* copy = new char[slot.text->size() + 1];
        std::memcpy(copy, slot.text->c_str(), slot.text->size() + 1);
        s.strings.insert(copy);
        *static_cast<char**>(value) = copy;
        return 0;
    }
    toCaller(p, slot.cells[0], value, 0);
    return 0;
}

// An injected failure answers before any check of channel, type or access, so it also covers calls
// that would be refused anyway.
int32_t setHost(State& s, Grabber& g, int hi, const void* value, uint32_t dma, int32_t type) {
    if (s.hostFailures[hi].set) return s.hostFailures[hi].set;
    if (dma >= SIMHOST_DMA_COUNT) return SIMHOST_E_INVALID_PARAMETER;
    int64_t v;
    switch (type) {
    case VEXA_VALUE_INT32: v = *static_cast<const int32_t*>(value); break;
    case VEXA_VALUE_UINT32: v = *static_cast<const uint32_t*>(value); break;
    // Both 64-bit codes are stored as signed, so an unsigned value above the signed range is kept
    // as the negative number with the same bits.
    case VEXA_VALUE_INT64:
    case VEXA_VALUE_UINT64: v = *static_cast<const int64_t*>(value); break;
    default: return SIMHOST_E_INVALID_TYPE;
    }
    if (!kHostIds[hi].writable) return SIMHOST_E_READ_ONLY;
    g.hostValues[hi][dma] = v;
    return 0;
}

// Converts the one stored 64-bit number to the form asked for. Double and string can be read here
// although setHost does not take them.
int32_t getHost(State& s, Grabber& g, int hi, void* value, uint32_t dma, int32_t type) {
    if (s.hostFailures[hi].get) return s.hostFailures[hi].get;
    if (dma >= SIMHOST_DMA_COUNT) return SIMHOST_E_INVALID_PARAMETER;
    int64_t v = g.hostValues[hi][dma];
    switch (type) {
    case VEXA_VALUE_INT32:
    // The 32-bit codes get the low 32 bits of the stored value.
    case VEXA_VALUE_UINT32: *static_cast<int32_t*>(value) = static_cast<int32_t>(v); return 0;
    case VEXA_VALUE_INT64:
    case VEXA_VALUE_UINT64: *static_cast<int64_t*>(value) = v; return 0;
    case VEXA_VALUE_DOUBLE: *static_cast<double*>(value) = static_cast<double>(v); return 0;
    case VEXA_VALUE_STRING: {
        // Large enough for any signed 64-bit number, which needs at most 20 characters with its
        // sign, so the conversion cannot run out of room.
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        size_t n = static_cast<size_t>(r.ptr - buf);
        char* copy = new char[n + 1];
        std::memcpy(copy, buf, n);
        copy[n] = '\0';
        s.strings.insert(copy);
        *static_cast<char**>(value) = copy;
        return 0;
    }
    default: return SIMHOST_E_INVALID_TYPE;
    }
}

// Null for ids below 1, past the design's largest id or in a gap between its ids, so callers need
// no range check of their own.
Slot* designSlot(Grabber& g, int32_t id) {
    if (id < 1 || static_cast<size_t>(id) >= g.byId.size()) return nullptr;
    Slot& slot = g.byId[static_cast<size_t>(id)];
    return slot.param ? &slot : nullptr;
}

int32_t setParameter(VexaGrabber* h, int32_t id, const void* value, uint32_t dma, int32_t type) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Grabber* g = find(s, h);
    if (!g) return SIMHOST_E_BAD_HANDLE;
    int hi = hostIdIndex(id);
    // Host ids come first: a design parameter with the same id as a host one, such as 600, is not
    // reached by id.
    Slot* slot = hi < 0 ? designSlot(*g, id) : nullptr;
    const char* name = hi >= 0 ? kHostIds[hi].name : slot ? slot->param->name.c_str() : "";
    int32_t result;
    // A null value or unknown id is answered before the countdown below and so does not use up one
    // of its writes.
    if (!value) result = SIMHOST_E_NULL_VALUE;
    else if (hi < 0 && !slot) result = SIMHOST_E_INVALID_PARAMETER;
    else if (s.nthWriteCode && --s.writesUntilFailure == 0) {
        // Reached when the countdown hits 0: a count of 3 lets two writes through and fails the
        // third. Clearing the code makes the failure happen once and stops the counting.
        result = s.nthWriteCode;
        s.nthWriteCode = 0;
    } else if (hi >= 0) result = setHost(s, *g, hi, value, dma, type);
    else if (slot->failure.set) result = slot->failure.set;
    else result = setDesign(*slot, value, type);
    // After the write and only when it succeeded, so a refused or failed trigger leaves the
    // generator as it was. Any written value triggers, also one equal to the old.
    if (result == 0 && slot && slot->starts) startWork(s, *slot->starts);
    // The journal shows a value only when it could be read in the form of its type.
    // A refused run is not read: its count may say more than the caller's array holds.
    bool readable = value && (hi >= 0 || slot) && result != SIMHOST_E_INVALID_TYPE &&
                    result != SIMHOST_E_NULL_VALUE && result != SIMHOST_E_INDEX;
    journal(s, name, id, readable ? value : nullptr, dma, type, result, slot);
    return done(g, result);
}

int32_t getParameter(VexaGrabber* h, int32_t id, void* value, uint32_t dma, int32_t type) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Grabber* g = find(s, h);
    if (!g) return SIMHOST_E_BAD_HANDLE;
    // Reads are not journaled; a refusal shows only in the result and in the last error.
    if (!value) return done(g, SIMHOST_E_NULL_VALUE);
    int hi = hostIdIndex(id);
    if (hi >= 0) return done(g, getHost(s, *g, hi, value, dma, type));
    Slot* slot = designSlot(*g, id);
    if (!slot) return done(g, SIMHOST_E_INVALID_PARAMETER);
    if (slot->failure.get) return done(g, slot->failure.get);
    // Must run before the cell is read, otherwise the status would still show 0 after the period
    // has passed.
    if (slot->reports) settle(s, *slot->reports);
    return done(g, getDesign(s, *slot, value, type));
}

// Picks the form for the calls that carry no type. An array maps to a field block, so their value
// pointer must then point at a FieldValueBlock, not at bare elements.
int32_t naturalType(Grabber& g, int32_t id) {
    if (hostIdIndex(id) >= 0) return VEXA_VALUE_INT32;
    Slot* slot = designSlot(g, id);
    // An unknown id still needs some type; the set or get that follows reports the id as invalid.
    if (!slot) return VEXA_VALUE_INT32;
    const DesignParam& p = *slot->param;
    if (p.isArray()) return VEXA_VALUE_FIELD_BLOCK;
    switch (p.type) {
    case ValueType::UInt32: return VEXA_VALUE_UINT32;
    case ValueType::Int32: return VEXA_VALUE_INT32;
    case ValueType::UInt64: return VEXA_VALUE_UINT64;
    case ValueType::Int64: return VEXA_VALUE_INT64;
    case ValueType::Double: return VEXA_VALUE_DOUBLE;
    case ValueType::String: return VEXA_VALUE_TEXT;
    }
    return VEXA_VALUE_INT32;
}

int32_t naturalTypeOf(VexaGrabber* h, int32_t id) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Grabber* g = find(s, h);
    return g ? naturalType(*g, id) : VEXA_VALUE_INT32;
}

// ------------------------------------------------------------------ open and free

[[maybe_unused]] VexaGrabber* openGrabber(const char* hapName, VexaBoardHandle board, BitrunAppletHandle applet,
                         int32_t flags) {
    try {
        // Looked up before the host's lock is taken; the shared pointer keeps the design alive
        // from here on.
        auto design = findLoadedDesign(applet);
        State& s = state();
        std::lock_guard guard(s.lock);
        // Counts attempts, so opens that are refused below are included, and their flags and name
        // are kept as well.
        ++s.opens;
        s.lastOpenFlags = flags;
        s.lastOpenName = hapName ? hapName : "";
        if (s.failOpen) {
            // A failed open has no handle to ask, so its error goes to the process and is read
            // with Fg_getLastErrorNumber on a null grabber.
            s.processLastError = s.openError;
            return nullptr;
        }
        if (!design || board < 0) {
            s.processLastError = SIMHOST_E_NO_DESIGN;
            return nullptr;
        }
        auto g = makeGrabber(design, board, applet);
        applyNamed(s, *g);
        // Stored before the grabber can be used, so that the names of its first journal records
        // already have an owner.
        s.journalDesigns.push_back(design);
        s.open.push_back(g.get());
        s.processLastError = 0;
        // Ownership is given up only after all steps that can throw; until then the unique_ptr
        // frees the grabber on an error. From here freeGrabber deletes it.
        return reinterpret_cast<VexaGrabber*>(g.release());
    } catch (...) {
        return nullptr;
    }
}

int32_t freeGrabber(VexaGrabber* h) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Grabber* g = find(s, h);
    if (!g) return SIMHOST_E_BAD_HANDLE;
    // An injected failure answers before the removal, so the grabber stays open and its handle
    // stays valid.
    if (auto* f = callFailure(s, "Fg_FreeGrabber")) return done(g, f->result);
    s.open.erase(std::find(s.open.begin(), s.open.end(), g));
    delete g;
    return 0;
}

// ------------------------------------------------------ acquisition and counters

// A call on an open grabber: under the host's lock, a bad handle or an injected failure
// answers before `body(state, grabber)` runs.
template <class F>
int32_t withGrabber(const char* function, VexaGrabber* h, F&& body) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Grabber* g = find(s, h);
    if (!g) return SIMHOST_E_BAD_HANDLE;
    if (auto* f = callFailure(s, function)) {
        g->lastError = f->lastError;
        return f->result;
    }
    return body(s, *g);
}

// Adds the channel check and sets the last error from the body's answer: a negative answer is an
// error, while 0 or more is a result and clears it.
template <class F>
int32_t withDma(const char* function, VexaGrabber* h, uint32_t dma, F&& body) {
    return withGrabber(function, h, [&](State& s, Grabber& g) -> int32_t {
        if (dma >= SIMHOST_DMA_COUNT) return done(&g, SIMHOST_E_INVALID_PARAMETER);
        int32_t r = body(s, g.dma[dma]);
        g.lastError = r < 0 ? r : 0;
        return r;
    });
}

// Counts are kept in 64 bits so that an endless acquisition cannot overflow; callers see at most
// 2147483647.
int32_t clampPicture(int64_t n) { return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX)); }

int32_t saveConfig(VexaGrabber* h, const char* file) {
    return withGrabber("Fg_saveConfig", h, [&](State& s, Grabber& g) -> int32_t {
        if (!file || !*file) return done(&g, SIMHOST_E_FILE);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out) return done(&g, SIMHOST_E_FILE);
        out << "# simulated host configuration of " << quoteField(g.design->design.name) << "\n";
        // Generators whose period has passed must turn idle first, or the file would show a stale
        // status.
        settleAll(s, g);
        for (const auto& p : g.design->design.params) {
            const Slot& slot = g.byId[static_cast<size_t>(p.id)];
            out << quoteField(p.name) << " ";
            if (p.type == ValueType::String) {
                out << quoteField(*slot.text);
            } else {
                std::string list;
                // Elements are joined with commas, the form that setFromText reads: three elements
                // give 1,2,3.
                for (uint32_t i = 0; i < p.count; ++i) list += (i ? "," : "") + formatValue(p, slot.cells[i]);
                out << list;
            }
            out << "\n";
        }
        // Closing flushes what is still buffered, so the test of the stream below also catches a
        // failure to write it.
        out.close();
        s.lastSavedConfig = file;
        return done(&g, out ? 0 : SIMHOST_E_FILE);
    });
}

// For calls without an effect on the board: only a bad handle or an injected failure changes the
// fixed answer.
int32_t simulatedCall(const char* function, VexaGrabber* h, int32_t fallback) {
    return withGrabber(function, h, [&](State&, Grabber& g) { return done(&g, fallback); });
}

} // namespace
} // namespace vexa::sim

using namespace vexa::sim;

extern "C" {

// ------------------------------------------------------------------ host interface

VexaGrabber* Fg_InitHandleSlaveAware(const char* hapName, VexaBoardHandle board,
                                     BitrunAppletHandle applet, int32_t initFlags) {
    return openGrabber(hapName, board, applet, initFlags);
}

VexaGrabber* Fg_InitHandle(const char* hapName, VexaBoardHandle board, BitrunAppletHandle applet) {
    return openGrabber(hapName, board, applet, -1);
}

int Fg_FreeGrabber(VexaGrabber* grabber) { return freeGrabber(grabber); }

// A null grabber asks for the process-wide error, which holds the outcome of the latest open.
int Fg_getLastErrorNumber(VexaGrabber* grabber) {
    State& s = state();
    std::lock_guard guard(s.lock);
    if (!grabber) return s.processLastError;
    Grabber* g = find(s, grabber);
    return g ? g->lastError : SIMHOST_E_BAD_HANDLE;
}

int Fg_setParameterWithType(VexaGrabber* grabber, int32_t id, const void* value, uint32_t dma,
                            int32_t type) {
    return setParameter(grabber, id, value, dma, type);
}

int Fg_getParameterWithType(VexaGrabber* grabber, int32_t id, void* value, uint32_t dma,
                            int32_t type) {
    return getParameter(grabber, id, value, dma, type);
}

int Fg_setParameter(VexaGrabber* grabber, int32_t id, const void* value, uint32_t dma) {
    // The type lookup takes and releases the lock before setParameter takes it again; holding it
    // across both would deadlock.
    return setParameter(grabber, id, value, dma, naturalTypeOf(grabber, id));
}

int Fg_getParameter(VexaGrabber* grabber, int32_t id, void* value, uint32_t dma) {
    return getParameter(grabber, id, value, dma, naturalTypeOf(grabber, id));
}

int Fg_freeParameterStringWithType(VexaGrabber* grabber, int32_t id, void* value, uint32_t dma,
                                   int32_t type) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Grabber* g = find(s, grabber);
    if (!g) return SIMHOST_E_BAD_HANDLE;
    // Only the string form hands out buffers; text is written into the caller's own memory and has
    // nothing to return.
    if (type != VEXA_VALUE_STRING) return done(g, SIMHOST_E_INVALID_TYPE);
    // The address is looked up before it is freed, so a buffer returned twice or not handed out
    // here is refused. Any open grabber may return a buffer, not just the one it came from.
    auto it = s.strings.find(static_cast<char*>(value));
    if (it == s.strings.end()) return done(g, SIMHOST_E_STRING);
    delete[] *it;
    s.strings.erase(it);
    return done(g, 0);
}

int Fg_getParameterIdByName(VexaGrabber* grabber, const char* name) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Grabber* g = find(s, grabber);
    // 0 serves as "not found", as designSlot accepts no id below 1.
    if (!g || !name) return 0;
    try {
        const DesignParam* p = g->design->design.findParam(name);
        return p ? p->id : 0;
    } catch (...) {
        return 0;
    }
}

HostParameterInfoNode* Fg_getParameterInfo(VexaGrabber* grabber, int32_t port) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Grabber* g = find(s, grabber);
    if (!g || port < 0) return nullptr;
    try {
        // Built on the first request and then kept in the grabber, so later requests get the same
        // tree. It is destroyed with the grabber.
        if (!g->tree) g->tree = std::make_unique<ParameterTree>(g->design->design);
        return g->tree->root();
    } catch (...) {
        return nullptr;
    }
}

int Fg_saveConfig(VexaGrabber* grabber, const char* file) {
    try {
        return saveConfig(grabber, file);
    } catch (...) {
        return SIMHOST_E_FILE;
    }
}

int Fg_loadConfig(VexaGrabber* grabber, const char* file) {
    // The file is not opened: a non-empty name answers 0 and no parameter changes.
    return simulatedCall("Fg_loadConfig", grabber, file && *file ? 0 : SIMHOST_E_FILE);
}

int Fg_getAppletId(VexaGrabber* grabber, int32_t word) {
    return withGrabber("Fg_getAppletId", grabber, [](State&, Grabber& g) -> int32_t {
        // The answer is an id and not an error code, so it does not go through done, which would
        // store it as the last error.
        g.lastError = 0;
        return g.applet;
    });
}

int Fg_AcquireEx(VexaGrabber* grabber, uint32_t dma, int32_t pictureCount, int32_t flags,
                 void* memory) {
    return withDma("Fg_AcquireEx", grabber, dma, [&](State&, DmaState& d) {
        d.acquiring = true;
        // Starting again while already acquiring restarts the count. A count of 0 or less sets the
        // limit to 0, which means endless.
        d.picture = 0;
        d.limit = pictureCount > 0 ? pictureCount : 0;
        return 0;
    });
}

int Fg_Acquire(VexaGrabber* grabber, uint32_t dma, int32_t pictureCount) {
    // Uses the name of the Ex call, so a failure injected for Fg_AcquireEx hits both ways to
    // start.
    return withDma("Fg_AcquireEx", grabber, dma, [&](State&, DmaState& d) {
        d.acquiring = true;
        d.picture = 0;
        d.limit = pictureCount > 0 ? pictureCount : 0;
        return 0;
    });
}

int Fg_stopAcquireEx(VexaGrabber* grabber, uint32_t dma, void* memory, int32_t flags) {
    return withDma("Fg_stopAcquireEx", grabber, dma, [&](State&, DmaState& d) {
        if (!d.acquiring) return SIMHOST_E_NOT_ACQUIRING;
        d.acquiring = false;
        return 0;
    });
}

int Fg_stopAcquire(VexaGrabber* grabber, uint32_t dma) {
    // Shares its failure key with Fg_stopAcquireEx. The picture count is left as it is, so it can
    // still be asked for after the stop.
    return withDma("Fg_stopAcquireEx", grabber, dma, [&](State&, DmaState& d) {
        if (!d.acquiring) return SIMHOST_E_NOT_ACQUIRING;
        d.acquiring = false;
        return 0;
    });
}

// While acquiring, every ask sees one more picture, up to the requested count.
int Fg_getLastPicNumberEx(VexaGrabber* grabber, uint32_t dma, void* memory) {
    return withDma("Fg_getLastPicNumberEx", grabber, dma, [&](State&, DmaState& d) {
        // With a limit of 3, successive asks give 1, 2, 3 and then 3 again.
        if (d.acquiring && (d.limit == 0 || d.picture < d.limit)) ++d.picture;
        return clampPicture(d.picture);
    });
}

int Fg_getLastPicNumberBlockingEx(VexaGrabber* grabber, int32_t picture, uint32_t dma,
                                  int32_t timeout, void* memory) {
    return withDma("Fg_getLastPicNumberBlockingEx", grabber, dma, [&](State&, DmaState& d) {
        // A picture already reached answers at once with the current count, which may be higher
        // than the one asked for.
        if (picture <= d.picture) return clampPicture(d.picture);
        if (d.acquiring && (d.limit == 0 || picture <= d.limit)) {
            // No time is waited: the count jumps to the picture asked for. At picture 2 with a
            // limit of 10, asking for 5 gives 5 and asking for 12 gives the timeout.
            d.picture = picture;
            return clampPicture(d.picture);
        }
        return SIMHOST_E_TIMEOUT;
    });
}

int Fg_getStatusEx(VexaGrabber* grabber, int32_t param, int32_t data, uint32_t dma, void* memory) {
    return withDma("Fg_getStatusEx", grabber, dma, [&](State& s, DmaState&) {
        // The answer depends on the status id alone and is the same on each valid channel; an id
        // without a preset gives 0.
        auto it = s.status.find(param);
        return it == s.status.end() ? 0 : it->second;
    });
}

// Shading is not simulated.
void* Fg_AllocShading(VexaGrabber*, int32_t, uint32_t) { return nullptr; }
int Fg_FreeShading(VexaGrabber*, void*) { return -2130; }
int Shad_GetAccess(VexaGrabber*, void*) { return -2130; }
int Shad_FreeAccess(VexaGrabber*, void*) { return -2130; }
int Shad_GetMaxLine(VexaGrabber*, void*) { return -2130; }
int Shad_SetSubValueLine(VexaGrabber*, void*, int32_t, int32_t, float) { return -2130; }
int Shad_SetMultValueLine(VexaGrabber*, void*, int32_t, int32_t, float) { return -2130; }
int Shad_SetFixedPatternNoiseLine(VexaGrabber*, void*, int32_t, int32_t, int32_t) { return -2130; }
int Shad_WriteActLine(VexaGrabber*, void*, int32_t) { return -2130; }

// ------------------------------------------------------------------ test control

void simhost_reset(void) {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.journal.clear();
    s.journalDesigns.clear();
    // The open grabbers' designs are needed again, because their next writes put names from them
    // into the journal.
    for (Grabber* g : s.open) s.journalDesigns.push_back(g->design);
    s.presets.clear();
    s.hostPresets.clear();
    s.failures.clear();
    for (auto& f : s.hostFailures) f = {};
    // Each slot holds its own copy of the failure, so clearing the map alone would leave open
    // grabbers failing.
    for (Grabber* g : s.open)
        for (auto& slot : g->byId) slot.failure = {};
    s.writesUntilFailure = s.nthWriteCode = 0;
    s.callFailures.clear();
    s.status.clear();
    s.failOpen = false;
    s.openError = s.processLastError = 0;
    s.opens = 0;
    s.lastOpenFlags = 0;
    s.lastOpenName.clear();
    s.lastSavedConfig.clear();
    // Back to the steady clock; if a test clock was set, this also ends the work of running
    // generators.
    useClock(s, -1);
}

int32_t simhost_journalCount(void) {
    State& s = state();
    std::lock_guard guard(s.lock);
    return static_cast<int32_t>(s.journal.size());
}

int32_t simhost_journalEntry(int32_t index, SimHostWrite* out) {
    State& s = state();
    std::lock_guard guard(s.lock);
    if (!out || index < 0 || static_cast<size_t>(index) >= s.journal.size()) return -1;
    const Record& r = s.journal[static_cast<size_t>(index)];
    *out = {r.name, r.id, r.value, r.dma, r.type, r.result};
    return 0;
}

// Leaves journalDesigns alone, as the open grabbers' next records still need their names.
void simhost_clearJournal(void) {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.journal.clear();
}

int32_t simhost_presetValue(const char* name, const char* value) {
    if (!name || !value) return -1;
    try {
        State& s = state();
        std::lock_guard guard(s.lock);
        int32_t result = 0;
        for (Grabber* g : s.open) {
            const DesignParam* p = g->design->design.findParam(name);
            if (p && !preset(g->byId[static_cast<size_t>(p->id)], value)) result = -1;
        }
        // Remembered for later opens only when no open grabber refused the value. With no grabber
        // open, or none that has the name, it is stored without having been parsed.
        if (result == 0) s.presets[name] = value;
        return result;
    } catch (...) {
        return -1;
    }
}

// Ignores the writable flag, so read-only host values can be set this way.
int32_t simhost_presetHostValue(int32_t id, uint32_t dma, int64_t value) {
    int hi = hostIdIndex(id);
    if (hi < 0 || dma >= SIMHOST_DMA_COUNT) return -1;
    State& s = state();
    std::lock_guard guard(s.lock);
    for (Grabber* g : s.open) g->hostValues[hi][dma] = value;
    try {
        s.hostPresets.emplace_back(id, dma, value);
    } catch (...) {
        return -1;
    }
    return 0;
}

void simhost_setClock(int64_t nanoseconds) {
    State& s = state();
    std::lock_guard guard(s.lock);
    // A negative time returns to the steady clock. Moving a test clock changes no status cell by
    // itself; the next read settles it.
    useClock(s, nanoseconds);
}

void simhost_presetStatus(int32_t param, int32_t value) {
    State& s = state();
    std::lock_guard guard(s.lock);
    try {
        s.status[param] = value;
    } catch (...) {
    }
}

void simhost_failParameter(const char* name, int32_t code, int32_t which) {
    if (!name) return;
    try {
        State& s = state();
        std::lock_guard guard(s.lock);
        // `which` is a set of flags, so one call can fail writes, reads or both. A code of 0 gives
        // an empty failure, which the loop below uses to clear the open grabbers.
        Failure f{(which & SIMHOST_FAIL_SET) ? code : 0, (which & SIMHOST_FAIL_GET) ? code : 0};
        if (code == 0) s.failures.erase(name);
        else s.failures[name] = f;
        for (Grabber* g : s.open) {
            const DesignParam* p = g->design->design.findParam(name);
            if (p) g->byId[static_cast<size_t>(p->id)].failure = f;
        }
    } catch (...) {
    }
}

void simhost_failHostId(int32_t id, int32_t code, int32_t which) {
    int hi = hostIdIndex(id);
    if (hi < 0) return;
    State& s = state();
    std::lock_guard guard(s.lock);
    // Held once for the process, so it applies at once to open and future grabbers without being
    // copied into them.
    s.hostFailures[hi] = {(which & SIMHOST_FAIL_SET) ? code : 0, (which & SIMHOST_FAIL_GET) ? code : 0};
}

void simhost_failNthWrite(int32_t n, int32_t code) {
    State& s = state();
    std::lock_guard guard(s.lock);
    // Counts writes on all grabbers together from this call on; an n of 0 or less cancels a
    // countdown still running.
    s.writesUntilFailure = n > 0 ? n : 0;
    s.nthWriteCode = n > 0 ? code : 0;
}

void simhost_failCall(const char* function, int32_t result, int32_t lastError) {
    if (!function) return;
    try {
        State& s = state();
        std::lock_guard guard(s.lock);
        // A result of 0 removes the failure, so an injected answer cannot itself be 0.
        if (result == 0) s.callFailures.erase(function);
        else s.callFailures[function] = {result, lastError};
    } catch (...) {
    }
}

void simhost_failOpen(int32_t enabled, int32_t lastError) {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.failOpen = enabled != 0;
    s.openError = lastError;
}

int32_t simhost_openGrabberCount(void) {
    State& s = state();
    std::lock_guard guard(s.lock);
    return static_cast<int32_t>(s.open.size());
}

int32_t simhost_openCount(void) {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.opens;
}

int32_t simhost_lastOpenFlags(void) {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.lastOpenFlags;
}

const char* simhost_lastOpenName(void) {
    State& s = state();
    std::lock_guard guard(s.lock);
    // The pointer reaches into the shared state and holds only until the next open or reset
    // changes the string.
    return s.lastOpenName.c_str();
}

int32_t simhost_outstandingStrings(void) {
    State& s = state();
    std::lock_guard guard(s.lock);
    // Buffers not yet returned, over all grabbers; a caller that returns each one brings this back
    // to 0.
    return static_cast<int32_t>(s.strings.size());
}

const char* simhost_lastSavedConfig(void) {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.lastSavedConfig.c_str();
}

const char* simhost_peekValue(const char* name) {
    if (!name) return nullptr;
    try {
        State& s = state();
        std::lock_guard guard(s.lock);
        if (s.open.empty()) return nullptr;
        // The most recently opened grabber that is still open; freeing one keeps the order of the
        // others.
        Grabber* g = s.open.back();
        const DesignParam* p = g->design->design.findParam(name);
        if (!p) return nullptr;
        // Like getParameter, brings generator states up to date first. Access rights and injected
        // failures are not consulted, so write-only parameters can be seen too.
        settleAll(s, *g);
        const Slot& slot = g->byId[static_cast<size_t>(p->id)];
        if (p->type == ValueType::String) {
            s.peek = *slot.text;
        } else {
            s.peek.clear();
            for (uint32_t i = 0; i < p->count; ++i) s.peek += (i ? "," : "") + formatValue(*p, slot.cells[i]);
        }
        // Points into a buffer that the next successful lookup overwrites, so the caller must copy
        // the text to keep it.
        return s.peek.c_str();
    } catch (...) {
        return nullptr;
    }
}

} // extern "C"
