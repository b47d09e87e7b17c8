#pragma once
// The design model of the simulated board: a parsed design text (docs/design-format.md).

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexa::sim {

enum class ValueType { UInt32, Int32, UInt64, Int64, Double, String };
enum class Access { ReadWrite, ReadOnly, WriteOnly };

// Limits of a parameter, read by its type: unsigned in u, signed in s, double in d.
union Limit {
    uint64_t u;
    int64_t s;
    double d;
};

struct EnumEntry {
    int32_t value = 0;
    std::string name;
};

struct DesignParam {
    std::string name;
    int32_t id = 0;
    ValueType type = ValueType::UInt32;
    int bits = 32;
    uint32_t count = 1;
    Access access = Access::ReadWrite;
    uint64_t init = 0;        // initial number (double as its bits), every element
    std::string initText;     // initial text of a string parameter
    int kind = 1;
    Limit min{}, max{}, inc{};
    bool hasUnit = false;
    std::string unit;
    std::string desc;
    int group = -1;           // index into Design::groups, -1: the implicit top group
    std::vector<EnumEntry> entries;
    // A scalar 64-bit parameter that the 32-bit type codes (1, 2) also reach, each time
    // with a whole 64-bit cell (key cell=64).
    bool wholeCell = false;

    bool isArray() const { return count > 1; }
    bool is64() const { return type == ValueType::UInt64 || type == ValueType::Int64; }
    bool isSigned() const { return type == ValueType::Int32 || type == ValueType::Int64; }
};

struct DesignGroup {
    std::string path;   // components joined by '/'
    std::string desc;
    int parent = -1;    // index of the parent group, -1 at top level
};

struct DesignRegister {
    std::string name;
    int32_t id = 0;
    int32_t bits = 32;
    bool writable = true;
};

struct DesignEvent {
    std::string name;
    int32_t kind = 0;
    bool gap = false;  // no descriptor at this index: the runtime answers null
};

// A trigger generator of the board (line `trigger-generator`): a write of its trigger
// parameter sets it to work for one period, (period value + offset) ticks of `clock` Hz;
// its status parameter reads 0 while it works and 1 while it is idle. Parameters by id.
struct DesignGenerator {
    int32_t trigger = 0;
    int32_t status = 0;
    int32_t period = 0;
    uint64_t clock = 0;
    uint64_t offset = 0;
};

struct Design {
    std::string name;
    std::vector<DesignGroup> groups;
    std::vector<DesignParam> params;
    std::vector<DesignRegister> registers;
    std::vector<DesignEvent> events;
    std::vector<DesignGenerator> generators;
    std::unordered_map<std::string, size_t> paramByName;
    int32_t maxParamId = 0;

    const DesignParam* findParam(std::string_view n) const;
    const DesignRegister* findRegister(int32_t id) const;
};

// Bounds of the reader: outside input never makes it allocate without limit.
inline constexpr int32_t kMaxParamId = 1 << 20;
inline constexpr uint32_t kMaxArrayCount = 1 << 20;
inline constexpr size_t kMaxTotalElements = size_t(1) << 24;
inline constexpr int32_t kMaxRegisterId = 999999;
inline constexpr int32_t kMaxRegisterBits = 1024;
inline constexpr size_t kTextCapacity = 256;  // text values keep at most 255 bytes
inline constexpr uint64_t kMaxGeneratorClock = 0xffffffffu;  // Hz
inline constexpr uint64_t kMaxGeneratorOffset = 0xffffffffu;  // ticks

// Parses a design text. Returns true and fills `out`, or false with a message in `error`
// ("line N: ..."). Never throws for bad input (only on exhausted memory).
bool parseDesign(std::string_view text, Design& out, std::string& error);

// Parses a value text of a parameter's element type into its 64-bit cell (a double as its
// bits). False when the text is not a number of that type or does not fit its declared width.
bool parseValue(const DesignParam& p, std::string_view text, uint64_t& cell);

// Keeps the low `bits` bits of a value, sign-extended for signed types.
uint64_t truncateToWidth(const DesignParam& p, uint64_t v);

// The time a generator works on one trigger, in nanoseconds, when its period parameter
// holds `period`: (period + offset) ticks of its clock, rounded down; at most the largest
// signed 64-bit number. The clock is 1 or more, as the reader keeps it.
int64_t workNanoseconds(const DesignGenerator& g, uint64_t period);

// Formats a cell of a parameter locale-independently.
std::string formatValue(const DesignParam& p, uint64_t cell);

// Quotes a field for the design text when needed (empty, blanks, '"', '=', '\\' or
// control bytes), so that parseDesign reads it back unchanged.
std::string quoteField(std::string_view v);

} // namespace vexa::sim
