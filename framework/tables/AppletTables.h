// The per-applet tables that the shared engines of the framework read.
//
// Every applet library links one generated table library; it defines the accessor
// vexa::tables::tables_<applet>() (declared in the generated AppletTablesEntry.h) that
// returns one AppletTables record. Every record is constant data with static storage:
// pointers and spans stay valid while the library is loaded; nobody frees them.
//
// Rows carry port-independent data only. A row that names a public parameter gives its
// name and id; the applet chooses the port's setter or getter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace vexa::tables {

enum class Family : std::uint8_t { DualLine, DualArea, SingleLine, SingleArea };

// The form in which a public parameter's value travels through get and set.
enum class ValueForm : std::uint8_t {
    Int32,   // 32-bit signed integer
    Double,  // IEEE double
    Int64,   // 64-bit integer, low word first
    Text,    // zero-terminated text
    Array,   // LUT field: IndexedValue, or FieldValueBlock with type code 4096
};

// One row of an allowed-value table.
struct ParameterValueEntry {
    const char* displayText;
    std::int32_t value;
    const char* symbolicName;
};

// A named allowed-value table; several parameters may share one.
struct ValueTable {
    const char* name;  // the data files' name of the list, such as "OnOff"
    std::span<const ParameterValueEntry> entries;
};

// --- catalogue -------------------------------------------------------------------------

// One public parameter, in registration (enumeration) order.
struct CatalogueEntry {
    const char* name;         // "FG_WIDTH"
    std::int32_t id;          // 100
    ValueForm form;
    const char* description;  // help text, the same for every process
};

// One event binding of a design event to a public event name, in registration order. Each
// registration pass numbers the runtime's own event names first, then binds its rows; there
// are as many passes as one past the highest pass of a row (the rows of pass 0 come first).
struct EventBinding {
    std::int32_t process;     // the registration pass that binds it
    const char* designEvent;  // "Device1_Process0_Overflow_Overflow"
    const char* publicEvent;  // "FG_OVERFLOW_CAM0"
};

// --- dispatch ------------------------------------------------------------------------

enum class GetAction : std::uint8_t {
    Getter,      // the parameter's getter of the port
    Host,        // forwarded to the host with the same id, buffer, DMA index and type
    TextGetter,  // a getter that writes text; type 22 hands out a copy
    InPlace,     // answered before the DMA lookup (number of processes)
    Description  // FG_PARAM_DESCR: the description of the name in the buffer
};

// One id of the set and get dispatch; the same for every process.
struct DispatchRow {
    std::int32_t id;
    const char* name;
    ValueForm form;      // value form of the set side (and of a getter)
    bool readOnly;       // set refused with -12
    GetAction get;
};

// --- start values, defaults, configuration keys ---------------------------------------

// A value in one of the forms; only the member of the row's form is meaningful.
struct Value {
    std::int64_t integer;  // Int32 and Int64 forms
    double real;           // Double form
    const char* text;      // Text form (never null in generated rows)
};

// The construction value of one port shadow member, keyed by the public parameter whose
// setter keeps it. `requested` marks a member that is not what the getter returns (the
// requested simulator geometry and rates, the port's copy of a routing choice, ...).
struct StartValue {
    const char* name;
    std::int32_t id;
    ValueForm form;
    bool requested;
    Value port[2];  // port 0, port 1 (the same in single-port applets)
};

// One write of the start-up defaults, in order.
struct DefaultRow {
    const char* name;
    std::int32_t id;
    ValueForm form;
    Value port[2];
};

enum class ConfigRead : std::uint8_t {
    Applied,      // stored, then passed to the setter
    AppliedOnly,  // passed to the setter without being stored first: the setter compares
                  // the file's value with the value in force before the load
    Stored,       // stored into the shadow value only
    NotRead       // written by the save only
};

// When a load reads the keys of a port (the stores always come first, then the setters
// in list order):
// - ReadAllFirst: every read key is read before any setter of the port runs, so a key
//   missing from the port ends the load before that port's setters;
// - ReadAppliedAtSetter: the store pass reads the stored keys, the apply pass reads each
//   key not stored first right before its setter, so a missing one ends the load there,
//   with the setters before it applied.
enum class ConfigLoadOrder : std::uint8_t { ReadAllFirst, ReadAppliedAtSetter };

// One key of a port section of the configuration file, in writing order; the reader
// takes the keys that are not NotRead in the same order.
struct ConfigKey {
    const char* name;
    std::int32_t id;
    ValueForm form;  // Int32, Double or Text
    ConfigRead read;
};

// --- parameter descriptions -------------------------------------------------------------

enum class NodeKind : std::uint8_t {
    Category,
    Enumeration,
    UInt32,
    Int32,
    UInt64,
    Int64,
    Double,
    String,
    IntArray
};

// The `port` of a description row made on every port.
inline constexpr std::int32_t kEveryPort = -1;

// One row of the description block, in creation order (a pre-order walk). A row of one
// port stands where the rows of the same name for the other ports stand; the block of a
// port is every row of every port and of that port. Integer limits are 64-bit two's
// complement patterns: an unsigned 64-bit limit reads as static_cast<std::uint64_t>(field).
struct DescriptionRow {
    NodeKind kind;
    const char* name;          // category name, or the public parameter name
    std::int32_t parent;       // index of the parent category row, -1 for top level
    std::int32_t id;           // public id; 0 for a category
    std::int32_t access;       // 1 read-only, 3, or 7 read-write
    std::int64_t minimum;
    std::int64_t maximum;
    std::int64_t increment;
    double minimumReal;
    double maximumReal;
    double incrementReal;
    std::int32_t valueTable;   // index into AppletTables::valueTables, -1 when none
    std::uint32_t elementCount;  // IntArray only
    const char* initialText;   // String only; "" otherwise
    const char* unit;          // "" when none
    const char* label;         // readable label ("Width"); the category's text for a category
    std::uint32_t attribute;   // 1 or 2
    std::int32_t port = kEveryPort;  // the one port of the row, or kEveryPort

    bool madeOn(int p) const noexcept { return port == kEveryPort || port == p; }
};

// --- information ----------------------------------------------------------------------

struct InfoSymbol {
    const char* name;
    std::int32_t value;
};

struct Blob {
    const std::uint8_t* data;
    std::size_t size;
};

struct AppletInfo {
    const char* appletName;           // "grab_dual_base_line_gray"
    const char* loggerName;           // "vexa.wrapper.grab_dual_base_line_gray"
    const char* manufacturer;
    const char* configVersion;
    const char* version;
    const char* build;
    const char* description;
    const char* category;
    const char* classString;
    const char* hardwareAppletId;
    const char* hardwareAppletMultiDataId;
    std::int32_t portCount;
    std::int32_t boardModel;          // 30017
    std::int32_t rgbCamera;           // query 0x0350
    std::int32_t areaScan;            // query 0x0B00
    std::int32_t cameraLinkMedium;    // query 0x0C00
    std::int32_t cameraLinkFull;      // query 0x0D00
    std::int32_t perPortNumber;       // query 0x1260
    Blob icon;                        // 32 x 32 RGBA PNG
    Blob design;                      // the design image handed to the runtime unread
};

// A named per-applet constant (simulator clock, pixel-frequency maximum, ...).
struct NamedConstant {
    const char* name;
    ValueForm form;
    Value value;
};

// --- family options -----------------------------------------------------------------------

// The order in which the host tree is searched for a design parameter: a queue (groups
// in level order) or a stack (the group met last first). Both find the same node when
// the design's ids are unique.
enum class HostTreeSearch : std::uint8_t { BreadthFirst, DepthFirst };

// How a family's description trees are built (families/<family>/family.json).
struct DescriptionOptions {
    HostTreeSearch search = HostTreeSearch::BreadthFirst;
    // A register's maximum is all its width bits set, but at most this value.
    std::uint64_t registerMaximumCap = ~std::uint64_t{0};
};

// --- the whole record -------------------------------------------------------------------

struct AppletTables {
    Family family;
    std::int32_t triggerProcess;  // the design process of the trigger: 2 in dual applets, 1 in single ones
    AppletInfo info;             // info.portCount: the number of camera ports (1 or 2)
    std::span<const CatalogueEntry> catalogue;        // registration order
    std::span<const EventBinding> eventBindings;
    std::span<const DispatchRow> dispatch;            // ascending id
    std::span<const char* const> designParameterNames;  // id-table order
    std::span<const StartValue> startValues;
    std::span<const DefaultRow> defaults;             // per port, in order
    std::span<const ConfigKey> configKeys;            // per port, writing order
    std::span<const ValueTable> valueTables;
    std::span<const DescriptionRow> descriptions;
    std::span<const InfoSymbol> symbols;              // ascending by name (strcmp)
    std::span<const NamedConstant> constants;
    DescriptionOptions descriptionOptions;
    ConfigLoadOrder configLoadOrder = ConfigLoadOrder::ReadAllFirst;

    // Lookups over the spans above; null when absent.
    const CatalogueEntry* findCatalogue(const char* name) const noexcept {
        for (const auto& e : catalogue)
            if (std::strcmp(e.name, name) == 0) return &e;
        return nullptr;
    }
    const DispatchRow* findDispatch(std::int32_t id) const noexcept {
        for (const auto& r : dispatch)
            if (r.id == id) return &r;
        return nullptr;
    }
    const ValueTable* findValueTable(const char* name) const noexcept {
        for (const auto& t : valueTables)
            if (std::strcmp(t.name, name) == 0) return &t;
        return nullptr;
    }
    const InfoSymbol* findSymbol(const char* name) const noexcept {
        for (const auto& s : symbols)
            if (std::strcmp(s.name, name) == 0) return &s;
        return nullptr;
    }
    const NamedConstant* findConstant(const char* name) const noexcept {
        for (const auto& c : constants)
            if (std::strcmp(c.name, name) == 0) return &c;
        return nullptr;
    }
    // The index of a design parameter in designParameterNames, -1 when absent.
    std::int32_t designParameterIndex(const char* name) const noexcept {
        for (std::size_t i = 0; i < designParameterNames.size(); ++i)
            if (std::strcmp(designParameterNames[i], name) == 0) return static_cast<std::int32_t>(i);
        return -1;
    }
};

// True when value is in the table.
inline bool contains(std::span<const ParameterValueEntry> table, std::int32_t value) noexcept {
    for (const auto& e : table)
        if (e.value == value) return true;
    return false;
}

}  // namespace vexa::tables
