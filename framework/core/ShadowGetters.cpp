#include <cstring>

#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "ParameterHandlers.h"

namespace {

// The cached getter: writes the port's current shadow value in its form.
void getShadowValue(FgPxWrapperImpl& applet, std::int32_t id, int port, void* out, int) {
    if (out == nullptr) throw vexa::core::error::kInvalidArgument;
    const ShadowCell& cell = applet.portShadow(port).cell(id);
    switch (cell.form) {
    case vexa::tables::ValueForm::Int32: {
        const auto value = static_cast<std::int32_t>(cell.integer);
        std::memcpy(out, &value, sizeof value);
        return;
    }
    case vexa::tables::ValueForm::Int64: std::memcpy(out, &cell.integer, sizeof cell.integer); return;
    case vexa::tables::ValueForm::Double: std::memcpy(out, &cell.real, sizeof cell.real); return;
    case vexa::tables::ValueForm::Text: {
        // Never more than the scratch buffer of string gets holds: a longer text is
        // refused, never cut.
        const std::size_t length = cell.text.size();
        if (length > FgPxWrapperImpl::kStringBufferSize) throw vexa::core::error::kOutOfRange;
        std::memcpy(out, cell.text.data(), length);
        static_cast<char*>(out)[length] = '\0';
        return;
    }
    case vexa::tables::ValueForm::Array: throw vexa::core::error::kNotSupported;
    }
}

}  // namespace

namespace vexa::core {
void addShadowGetters(ParameterHandlers& handlers, const vexa::tables::AppletTables& tables) {
    for (const auto& start : tables.startValues) {
        if (start.requested || start.form == vexa::tables::ValueForm::Array) continue;
        if (handlers.getter(start.id) == nullptr) handlers.addGetter(start.id, &getShadowValue);
    }
}
}  // namespace vexa::core
