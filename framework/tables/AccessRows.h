// The access layer's per-applet rows: one setter row per public parameter whose setter
// follows the common pattern (check, keep, store, write in order, restore on failure,
// then the dependent-limit updaters), getter rows of the non-shadow getters, and the
// applet's access constants. Generated into AccessRows_<applet>.cpp, which defines
// vexa::tables::accessRows_<applet>() (declared in the generated AccessRowsEntry.h).
#pragma once

#include <cstdint>
#include <span>

#include "AppletTables.h"

namespace vexa::tables {

enum class CheckKind : std::uint8_t {
    None,       // the body checks for itself
    Range,      // minimum <= value <= maximum, compared as unsigned 32-bit numbers
    RealRange,  // minimumReal <= value <= maximumReal; NaN fails
    List        // the value is in the port's allowed-value table `valueTable[port]`
};

enum class Conversion : std::uint8_t {
    Value,       // the value as a 32-bit integer (type code 2)
    Real,        // the value as a double (type code 5)
    Constant,    // `constant` (type code 2)
    Map,         // `map[value]`; a value without entry (and no default entry) throws `failure`
    InputIndex,  // trigger input index: 0..7 -> 0..7, 16..19 -> 8..11, -1 -> 0; else `failure`
    Prescale     // integer part of value * 125 / 3 + 0.5 (type code 2)
};

struct MapEntry {
    std::int32_t from;
    std::int32_t to;
    bool isDefault;  // matches every value that no other entry matches
};

// One write of a setter, in order. `design` is the index into designParameterNames for
// port 0 and port 1 (-1 when the write goes to the host's own parameter `hostId`).
struct DesignWrite {
    std::int32_t design[2];
    Conversion conversion;
    std::int32_t constant;
    std::span<const MapEntry> map;
    std::int32_t failure;
    std::int32_t hostId;
};

struct SetterRow {
    const char* name;
    std::int32_t id;
    ValueForm form;
    CheckKind check;
    std::int64_t minimum;
    std::int64_t maximum;
    double minimumReal;
    double maximumReal;
    // Per port: index into AppletTables::valueTables, -1 when none (the same table for
    // both ports unless the row names one per port).
    std::int32_t valueTable[2];
    const char* body;         // "plain", "routeSource", "routePolarity" or a bespoke body
    std::span<const DesignWrite> writes;
    std::span<const std::int32_t> partners;  // public ids the body combines with
    bool shared;              // keeps one value for both ports (output routing)
    std::span<const char* const> updaters;   // dependent-limit updaters, run after success
};

enum class GetterKind : std::uint8_t {
    Shared,  // the value shared by both ports (output routing)
    Fixed,   // `fixed`
    Design,  // a live read of design parameter `design[port]` with type code `type`
    Bespoke  // the body registered under `body`
};

struct GetterRow {
    const char* name;
    std::int32_t id;
    ValueForm form;
    GetterKind kind;
    std::int64_t fixed;
    std::int32_t design[2];
    std::int32_t type;
    const char* body;
};

// Output routing of the family: the select index of each signal code an output may carry,
// and the CCSEL codes of a port's own camera signals (high and low polarity) with the
// offset of the signal from the port's camera signal base.
struct SignalSelect {
    std::int32_t code;
    std::int32_t select;
};
struct CameraCcsel {
    std::int32_t high;
    std::int32_t low;
    std::int32_t signalOffset;
};
struct RoutingTables {
    std::span<const SignalSelect> signals;
    std::span<const CameraCcsel> cameraCcsel;
    std::int32_t cameraSignalBase[2];  // per port
};

// Rows sorted by ascending id.
struct AccessRows {
    std::span<const SetterRow> setters;
    std::span<const GetterRow> getters;
    std::span<const NamedConstant> constants;
    RoutingTables routing;

    const NamedConstant* findConstant(const char* name) const noexcept {
        for (const auto& c : constants)
            if (std::strcmp(c.name, name) == 0) return &c;
        return nullptr;
    }
};

}  // namespace vexa::tables
