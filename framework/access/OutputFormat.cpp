// Output format and bit alignment of a port: FG_FORMAT selects one of the design's
// output-format inputs and programs the output shift; FG_BITALIGNMENT and
// FG_CUSTOM_BIT_SHIFT_RIGHT change how the shift is computed and re-apply the format.
#include <algorithm>

#include "ImageCommon.h"

namespace vexa::access {

namespace error = vexa::core::error;

std::int32_t formatBits(std::int32_t format) {
    switch (format) {
    case 1: case 6: return 16;
    case 2: case 3: case 50: return 8;
    case 4: case 20: return 32;
    case 5: case 21: return 10;
    case 7: case 22: return 12;
    case 8: return 1;
    case 9: case 23: return 14;
    default: throw error::kBindFailed;
    }
}

namespace detail {

using vexa::core::SetValue;
using vexa::tables::SetterRow;

namespace {

// Keeps the shadow value, stores the new one and runs `apply`; restores on a thrown code.
template <typename Apply>
void storeAndApply(FgPxWrapperImpl& applet, int port, std::int32_t id, std::int32_t value, Apply apply) {
    ShadowCell& cell = shadowOf(applet, port, id);
    const std::int64_t kept = cell.integer;
    cell.integer = value;
    try {
        apply();
    } catch (int) {
        cell.integer = kept;
        throw;
    }
}

// The design's inputs offer `format` (a later equal input replaces an earlier one): the
// input is found before anything is written, so a format the design lacks writes nothing
// (-6000). Every input with a select register then gets 0 when it offers the format, else 1.
void selectFormat(FgPxWrapperImpl& applet, int port, std::int32_t format) {
    const OutputFormatTable& table = accessState(applet).outputFormats.at(static_cast<std::size_t>(port));
    const std::int32_t count = std::min(table.count, kMaxOutputFormats);
    std::int32_t selected = -1;
    for (std::int32_t j = 0; j < count; ++j)
        if (table.entries[static_cast<std::size_t>(j)].format == format) selected = j;
    if (selected < 0) throw error::kOutOfRange;
    const std::int32_t bits = table.entries[static_cast<std::size_t>(selected)].bits;
    for (std::int32_t j = 0; j < count; ++j) {
        const OutputFormatEntry& e = table.entries[static_cast<std::size_t>(j)];
        std::int32_t discard = e.format == format ? 0 : 1;
        // The select registers are written with DMA index 0 on both ports.
        if (e.hasSelect && applet.hostSetParameterWithType(e.selectRegister, &discard, 0, 2) != 0)
            throw error::kBindFailed;
    }
    const std::int32_t mode = shadowI32(applet, port, ids::kBitAlignment);
    const std::int32_t custom = mode == 2 ? shadowI32(applet, port, ids::kCustomBitShift) : 0;
    writeBitAlignmentShift(applet, port, custom, mode, bits);
    writePortInt(applet, port, "OutputFormat_FG_FORMAT_SelectSource", selected);
}

void formatBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    storeAndApply(applet, port, row.id, value.int32, [&] { selectFormat(applet, port, value.int32); });
}

void bitAlignmentBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    storeAndApply(applet, port, row.id, value.int32, [&] {
        chainSetter(applet, ids::kFormat, port, shadowI32(applet, port, ids::kFormat));
    });
}

void customBitShiftBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const std::int32_t bits = formatBits(shadowI32(applet, port, ids::kFormat));
    if (static_cast<std::uint32_t>(value.int32) > static_cast<std::uint32_t>(bits - 1))
        throw error::kOutOfRange;
    storeAndApply(applet, port, row.id, value.int32, [&] {
        chainSetter(applet, ids::kBitAlignment, port, shadowI32(applet, port, ids::kBitAlignment));
    });
}

}  // namespace

void chainSetter(FgPxWrapperImpl& applet, std::int32_t id, int port, std::int32_t value) {
    const auto setter = applet.handlers().setter(id);
    if (setter == nullptr) throw error::kNotSupported;
    SetValue v;
    v.int32 = value;
    v.int64 = value;
    setter(applet, id, port, v, true);
}

void chainSetterReal(FgPxWrapperImpl& applet, std::int32_t id, int port, double value) {
    const auto setter = applet.handlers().setter(id);
    if (setter == nullptr) throw error::kNotSupported;
    SetValue v;
    v.form = vexa::tables::ValueForm::Double;
    v.real = value;
    setter(applet, id, port, v, true);
}

void registerOutputFormat() {
    registerSetterBody("format", &formatBody);
    registerSetterBody("bitAlignment", &bitAlignmentBody);
    registerSetterBody("customBitShift", &customBitShiftBody);
}

}  // namespace detail
}  // namespace vexa::access
