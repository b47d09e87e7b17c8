/*
 * Builds a port's shadow cells from the start-value table and serves them by id. Construction
 * splits the rows into current and requested sets, sorts each by id, drops duplicates and then
 * indexes the ids. Ids and cells grow in step, so an index position is valid for both.
 */
#include "PortShadow.h"

#include <algorithm>
#include <utility>

#include "ErrorCodes.h"

ShadowCell makeShadowCell(vexa::tables::ValueForm form, const vexa::tables::Value& value) {
    ShadowCell cell;
    cell.form = form;
    cell.integer = value.integer;
    cell.real = value.real;
    // Assigning a null pointer to a std::string is undefined, so a value without text keeps the
    // cell's empty string.
    if (value.text != nullptr) cell.text = value.text;
    return cell;
}

namespace {

// The start values of one kind in ascending id order; of several rows with one id the
// last one counts.
void fill(std::vector<std::int32_t>& ids, std::vector<ShadowCell>& cells,
          std::span<const vexa::tables::StartValue> startValues, bool requested, int column) {
    std::vector<const vexa::tables::StartValue*> rows;
    rows.reserve(startValues.size());
    for (const auto& start : startValues)
        if (start.requested == requested) rows.push_back(&start);
    // Stability keeps rows of equal id in table order, which the duplicate rule below relies on.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto* a, const auto* b) { return a->id < b->id; });
    ids.reserve(rows.size());
    cells.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Skips a row when the next one has the same id: for sorted ids 5, 5, 9 row 0 is dropped
        // and rows 1 and 2 stay.
        if (i + 1 < rows.size() && rows[i + 1]->id == rows[i]->id) continue;
        ids.push_back(rows[i]->id);
        cells.push_back(makeShadowCell(rows[i]->form, rows[i]->port[column]));
    }
}

}  // namespace

PortShadow::PortShadow(std::span<const vexa::tables::StartValue> startValues, int port) {
    // Port 0 takes the first value column; other ports share the second.
    const int column = port == 0 ? 0 : 1;
    fill(current_.ids, current_.cells, startValues, false, column);
    fill(requested_.ids, requested_.cells, startValues, true, column);
    current_.index = IdIndex(current_.ids);
    requested_.index = IdIndex(requested_.ids);
}

ShadowCell& PortShadow::cell(std::int32_t id) {
    ShadowCell* found = current_.find(id);
    if (found == nullptr) throw vexa::core::error::kInvalidArgument;
    return *found;
}

const ShadowCell& PortShadow::cell(std::int32_t id) const {
    const ShadowCell* found = current_.find(id);
    if (found == nullptr) throw vexa::core::error::kInvalidArgument;
    return *found;
}

ShadowCell& PortShadow::requested(std::int32_t id) {
    ShadowCell* found = requested_.find(id);
    if (found == nullptr) throw vexa::core::error::kInvalidArgument;
    return *found;
}
