#include "PortShadow.h"

#include "ErrorCodes.h"

ShadowCell makeShadowCell(vexa::tables::ValueForm form, const vexa::tables::Value& value) {
    ShadowCell cell;
    cell.form = form;
    cell.integer = value.integer;
    cell.real = value.real;
    if (value.text != nullptr) cell.text = value.text;
    return cell;
}

PortShadow::PortShadow(std::span<const vexa::tables::StartValue> startValues, int port) {
    const int column = port == 0 ? 0 : 1;
    for (const auto& start : startValues) {
        auto& target = start.requested ? requested_ : current_;
        target[start.id] = makeShadowCell(start.form, start.port[column]);
    }
}

ShadowCell& PortShadow::cell(std::int32_t id) {
    const auto it = current_.find(id);
    if (it == current_.end()) throw vexa::core::error::kInvalidArgument;
    return it->second;
}

const ShadowCell& PortShadow::cell(std::int32_t id) const {
    const auto it = current_.find(id);
    if (it == current_.end()) throw vexa::core::error::kInvalidArgument;
    return it->second;
}

ShadowCell& PortShadow::requested(std::int32_t id) {
    const auto it = requested_.find(id);
    if (it == requested_.end()) throw vexa::core::error::kInvalidArgument;
    return it->second;
}
