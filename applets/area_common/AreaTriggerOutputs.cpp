// Trigger output routing: a source code chooses what drives a board output (GPO, front GPO)
// or a camera-control line of a port; the code becomes the select index of the output's
// multiplexer and its invert flag, written in this order (the row's two writes). The board
// outputs belong to the board: both ports write the same registers and share one code,
// which changes only after both writes succeeded.
#include "AreaTriggerUnit.h"

namespace vexa::area_common::trigger {

namespace {

using vexa::core::SetValue;
using vexa::tables::SetterRow;

// The multiplexer inputs: 0 to 3 the pulse-form generators of camera A (port 0), 4 to 7
// those of camera B (port 1), 8 to 15 the general-purpose inputs, 16 to 19 the front inputs,
// 20 the low level (inverted: the high level). A relative range names the generators of the
// port through which the code is set.
struct SourceRange {
    std::int32_t first;
    std::int32_t last;
    std::int32_t select;  // the input of `first`
    bool invert;
    bool relative;
};
constexpr SourceRange kSources[] = {
    {0, 3, 0, false, true},     // PULSEGEN0 .. 3
    {6, 9, 0, true, true},      // NOT_PULSEGEN0 .. 3
    {50, 53, 0, false, false},  // CAM_A_PULSEGEN0 .. 3
    {60, 63, 0, true, false},   // CAM_A_NOT_PULSEGEN0 .. 3
    {54, 57, 4, false, false},  // CAM_B_PULSEGEN0 .. 3
    {64, 67, 4, true, false},   // CAM_B_NOT_PULSEGEN0 .. 3
    {10, 17, 8, false, false},  // BYPASS_GPI_0 .. 7
    {20, 27, 8, true, false},   // NOT_BYPASS_GPI_0 .. 7
    {30, 33, 16, false, false}, // BYPASS_FRONT_GPI_0 .. 3
    {40, 43, 16, true, false},  // NOT_BYPASS_FRONT_GPI_0 .. 3
    {4, 4, 20, false, false},   // GND
    {5, 5, 20, true, false},    // VCC
};
constexpr std::int32_t kGeneratorsPerCamera = 4;
constexpr std::int32_t kAbsolute = 50, kAbsoluteInverted = 60;  // camera A's generator codes

const SourceRange& rangeOf(std::int32_t code) {
    for (const SourceRange& r : kSources)
        if (code >= r.first && code <= r.last) return r;
    throw error::kOutOfRange;
}

// A relative generator code as the absolute code of the port's camera; others unchanged.
std::int32_t encode(int port, std::int32_t code) {
    const SourceRange& r = rangeOf(code);
    if (!r.relative) return code;
    return (r.invert ? kAbsoluteInverted : kAbsolute) + kGeneratorsPerCamera * port + (code - r.first);
}

// Writes the multiplexer input and invert flag of `code` set through the port.
void route(FgPxWrapperImpl& applet, const SetterRow& row, int port, std::int32_t code) {
    if (row.writes.size() != 2) throw error::kBindFailed;
    const SourceRange& r = rangeOf(code);
    SetValue select;
    select.int32 = r.select + (code - r.first) + (r.relative ? kGeneratorsPerCamera * port : 0);
    SetValue invert;
    invert.int32 = r.invert ? 1 : 0;
    vexa::access::writeSetterWrite(applet, row.writes[0], port, select);
    vexa::access::writeSetterWrite(applet, row.writes[1], port, invert);
}

// FG_TRIGGEROUT_SELECT_GPO_<k>, FG_TRIGGEROUT_SELECT_FRONT_GPO_<k>: the encoded code is
// routed, and becomes the output's shared code once both writes succeeded (a failed write
// leaves both ports' getters on the old code).
void boardOutputBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value, [&] {
        const std::int32_t code = encode(port, value.int32);
        route(applet, row, port, code);
        vexa::access::accessState(applet).setShared(row.id, code);
    });
}

// FG_TRIGGERCC_SELECT<k>: the code itself is routed to the port's camera-control line. The
// board outputs of a one-camera applet take this body too: they belong to that camera, and
// their getters report the code last set (the port's own value, no shared code).
void cameraControlBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value,
                                [&] { route(applet, row, port, value.int32); });
}

}  // namespace

void registerOutputs() {
    vexa::access::registerSetterBody("boardOutput", &boardOutputBody);
    vexa::access::registerSetterBody("cameraControl", &cameraControlBody);
}

}  // namespace vexa::area_common::trigger
