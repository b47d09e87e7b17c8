#pragma once
// The shadow values of one camera port: the applet's own copy of the current value of
// every public parameter that keeps one, built from the applet's start-value table.
// "Current" values are what a cached getter returns; "requested" values are members a
// setter keeps beside them (requested simulator geometry, the port's routing copy, ...).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "AppletTables.h"
#include "IdIndex.h"

struct ShadowCell {
    vexa::tables::ValueForm form = vexa::tables::ValueForm::Int32;
    std::int64_t integer = 0;  // Int32 and Int64 forms
    double real = 0.0;         // Double form
    std::string text;          // Text form
};

class PortShadow {
public:
    PortShadow() = default;
    PortShadow(std::span<const vexa::tables::StartValue> startValues, int port);

    bool has(std::int32_t id) const { return current_.find(id) != nullptr; }
    // The cell of a public parameter, or null when it keeps no shadow value.
    ShadowCell* find(std::int32_t id) { return current_.find(id); }
    // The cell of a public parameter; an id without a shadow value throws -2070.
    ShadowCell& cell(std::int32_t id);
    const ShadowCell& cell(std::int32_t id) const;
    ShadowCell& requested(std::int32_t id);
    bool hasRequested(std::int32_t id) const { return requested_.find(id) != nullptr; }

private:
    // Cells in ascending id order, found through the index; fixed after construction, so
    // references to cells stay valid for the life of the shadow.
    struct Cells {
        std::vector<std::int32_t> ids;
        std::vector<ShadowCell> cells;
        IdIndex index;
        ShadowCell* find(std::int32_t id) {
            const std::uint32_t position = index.find(id);
            return position == IdIndex::kAbsent ? nullptr : &cells[position];
        }
        const ShadowCell* find(std::int32_t id) const {
            const std::uint32_t position = index.find(id);
            return position == IdIndex::kAbsent ? nullptr : &cells[position];
        }
    };
    Cells current_;
    Cells requested_;
};

// Makes a cell from one value of the tables in its form.
ShadowCell makeShadowCell(vexa::tables::ValueForm form, const vexa::tables::Value& value);
