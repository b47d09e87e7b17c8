// Output routing: signal codes to select index and invert flag, CCSEL codes, and the
// routing, CCSEL and digital-output setter bodies with their composed getters. The signal
// and CCSEL tables are the family's data (AccessRows::routing).
#include <cstring>

#include "AccessLayer.h"
#include "AccessWriters.h"
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"

namespace vexa::access {

namespace error = vexa::core::error;
using vexa::core::SetValue;
using vexa::tables::RoutingTables;
using vexa::tables::SetterRow;

namespace {

constexpr std::int32_t kGnd = 4;
constexpr std::int32_t kVcc = 5;
constexpr std::int32_t kLow = 0;
constexpr std::int32_t kHigh = 1;
constexpr std::int32_t kOther = -1;

std::int32_t cameraSignalBase(const RoutingTables& routing, int port) {
    return routing.cameraSignalBase[port == 0 ? 0 : 1];
}

// Keep, store, read the partner, translate, write select then invert; the shared value
// changes only after both writes succeeded.
void routeBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value,
               bool isSource) {
    if (row.partners.empty() || row.writes.size() < 2) throw error::kBindFailed;
    ShadowCell& cell = shadowOf(applet, port, row.id);
    const std::int64_t kept = cell.integer;
    cell.integer = value.int32;
    try {
        AccessState& state = accessState(applet);
        const std::int32_t partnerId = row.partners[0];
        const std::int32_t partner = row.shared
                                         ? state.shared(partnerId)
                                         : static_cast<std::int32_t>(shadowOf(applet, port, partnerId).integer);
        const std::int32_t source = isSource ? value.int32 : partner;
        const std::int32_t polarity = isSource ? partner : value.int32;
        std::int32_t select = 0;
        std::int32_t invert = 0;
        mapSignalCodeToSelect(state.rows.routing, &select, &invert, source, polarity);
        const auto dma = static_cast<std::uint32_t>(port);
        const std::size_t column = port == 0 ? 0 : 1;
        writeDesign(applet, row.writes[0].design[column], &select, dma, 2);
        writeDesign(applet, row.writes[1].design[column], &invert, dma, 2);
        if (row.shared) state.setShared(row.id, value.int32);
    } catch (int) {
        cell.integer = kept;
        throw;
    }
}

void routeSourceBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    routeBody(applet, row, port, value, true);
}
void routePolarityBody(FgPxWrapperImpl& applet, const SetterRow& row, int port,
                       const SetValue& value) {
    routeBody(applet, row, port, value, false);
}

// FG_CCSEL<n>: the CC line's source then polarity, through their setters.
void ccselBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    if (row.partners.size() < 2) throw error::kBindFailed;
    ShadowCell& cell = shadowOf(applet, port, row.id);
    const std::int64_t kept = cell.integer;
    cell.integer = value.int32;
    try {
        std::int32_t signal = 0;
        std::int32_t polarity = 0;
        const RoutingTables& routing = accessState(applet).rows.routing;
        if (mapCcselToSignal(routing, port, &signal, &polarity, value.int32) != 0) return;  // FG_OTHER
        callSetter(applet, row.partners[0], port, signal, true);
        callSetter(applet, row.partners[1], port, polarity, true);
    } catch (int) {
        cell.integer = kept;
        throw;
    }
}

// The code FG_CCSEL<n> reads: the reverse translation of the CC line's source and polarity.
std::int32_t ccselInEffect(FgPxWrapperImpl& applet, const SetterRow& row, int port) {
    if (row.partners.size() < 2) throw error::kBindFailed;
    const auto signal = static_cast<std::int32_t>(shadowOf(applet, port, row.partners[0]).integer);
    const auto polarity = static_cast<std::int32_t>(shadowOf(applet, port, row.partners[1]).integer);
    return ccselOfSignal(accessState(applet).rows.routing, port, signal, polarity);
}

// A load applies FG_CCSEL<n> after the line's source and polarity keys. A code equal to
// what they brought back changes nothing: GND and VCC read CC_GND and CC_VCC whatever the
// polarity, and applying that code would set the polarity HIGH; a code outside the line's
// list (an input the list lacks) would be refused. A file whose code differs applies it.
bool ccselLoaded(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    return ccselInEffect(applet, row, port) == value.int32;
}

// FG_DIGIO_OUTPUT: bit 0 drives GPO 3, bit 1 GPO 7 (VCC when set, GND when clear).
void digioBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    if (row.partners.size() < 2) throw error::kBindFailed;
    ShadowCell& cell = shadowOf(applet, port, row.id);
    const std::int64_t kept = cell.integer;
    cell.integer = value.int32;
    if (value.int32 == -1) return;
    try {
        callSetter(applet, row.partners[0], port, (value.int32 & 1) != 0 ? kVcc : kGnd, true);
        callSetter(applet, row.partners[1], port, (value.int32 & 2) != 0 ? kVcc : kGnd, true);
    } catch (int) {
        cell.integer = kept;
        throw;
    }
}

void ccselGetter(FgPxWrapperImpl& applet, std::int32_t id, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    const std::int32_t code = ccselInEffect(applet, setterRow(applet, id), port);
    std::memcpy(out, &code, sizeof code);
}

void digioGetter(FgPxWrapperImpl& applet, std::int32_t id, int, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    const SetterRow& row = setterRow(applet, id);
    if (row.partners.size() < 2) throw error::kBindFailed;
    const AccessState& state = accessState(applet);
    const std::int32_t gpo3 = state.shared(row.partners[0]);
    const std::int32_t gpo7 = state.shared(row.partners[1]);
    const auto level = [](std::int32_t s) { return s == kGnd || s == kVcc; };
    const std::int32_t v = (!level(gpo3) || !level(gpo7))
                               ? -1
                               : (gpo3 == kVcc ? 1 : 0) | (gpo7 == kVcc ? 2 : 0);
    std::memcpy(out, &v, sizeof v);
}

}  // namespace

void mapSignalCodeToSelect(const RoutingTables& routing, std::int32_t* select, std::int32_t* invert,
                           std::int32_t signal, std::int32_t polarity) {
    if (signal == kGnd || signal == kVcc) {
        *select = 0;
        *invert = signal == kVcc ? 1 : 0;
        return;
    }
    for (const auto& s : routing.signals) {
        if (s.code != signal) continue;
        *select = s.select;
        *invert = polarity == kLow ? 1 : 0;
        return;
    }
    throw error::kBindFailed;
}

int mapCcselToSignal(const RoutingTables& routing, int port, std::int32_t* signal, std::int32_t* polarity,
                     std::int32_t ccsel) {
    if (ccsel == kOther) return -1;
    for (const auto& c : routing.cameraCcsel) {
        if (ccsel == c.high || ccsel == c.low) {
            *signal = cameraSignalBase(routing, port) + c.signalOffset;
            *polarity = ccsel == c.high ? kHigh : kLow;
            return 0;
        }
    }
    if (ccsel == kGnd || ccsel == kVcc) {
        *signal = ccsel;
        *polarity = kHigh;
        return 0;
    }
    // Inputs: 1001, 1011, ... 1111 stand for themselves; one lower is the inverted form.
    if (ccsel >= 1000 && ccsel <= 1111 && (ccsel % 10 == 0 || ccsel % 10 == 1)) {
        *signal = ccsel - ccsel % 10 + 1;
        *polarity = ccsel % 10 == 1 ? kHigh : kLow;
        return 0;
    }
    throw error::kBindFailed;
}

std::int32_t ccselOfSignal(const RoutingTables& routing, int port, std::int32_t signal,
                           std::int32_t polarity) {
    if (signal == kGnd || signal == kVcc) return signal;
    for (const auto& c : routing.cameraCcsel)
        if (signal == cameraSignalBase(routing, port) + c.signalOffset) return polarity == kLow ? c.low : c.high;
    if (signal >= 1001 && signal <= 1111 && signal % 10 == 1) return polarity == kLow ? signal - 1 : signal;
    return kOther;
}

void registerRoutingBodies() {
    registerSetterBody("routeSource", &routeSourceBody);
    registerSetterBody("routePolarity", &routePolarityBody);
    registerSetterBody("ccsel", &ccselBody);
    registerLoadedInEffect("ccsel", &ccselLoaded);
    registerSetterBody("digio", &digioBody);
    registerGetterBody("ccsel", &ccselGetter);
    registerGetterBody("digio", &digioGetter);
}

}  // namespace vexa::access
