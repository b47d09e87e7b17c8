// The Bayer line blocks of the single-camera designs: the sampling rate (single lines or
// line pairs), the Bayer start pattern and the two phase writers of the debayer and
// white-balance blocks. The geometry setters re-apply the applied pattern through the
// applet's phase writer (AccessState::bayerPhase, access constant "bayerPhase"); both run
// it through applyBayerPhase, which keeps the pattern only once every write succeeded and
// writes back what a refused write left changed.
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "ImageCommon.h"
#include "LineCommon.h"
#include "PortParameters.h"

namespace vexa::line_common {

namespace error = vexa::core::error;
namespace id = vexa::access::id;
using vexa::access::detail::shadowI32;
using vexa::access::detail::shadowU32;
using vexa::core::SetValue;
using vexa::tables::SetterRow;

namespace {

void writePhase(FgPxWrapperImpl& applet, int port, vexa::access::LiteralName name, std::int32_t value) {
    vexa::access::writeBayerPhaseRegister(applet, port, name, value, 2);
}

// The RB/GG block: the pattern gives the column (X: 0 for the blue-red first patterns 11 and
// 13) and the line (Y: 1 for the green first patterns 12 and 13) of the first red pixel;
// the vantage point takes no part.
void rbGgPhase(FgPxWrapperImpl& applet, int port, std::int32_t pattern, std::int32_t) {
    const std::int32_t x = pattern == 11 || pattern == 13 ? 0 : 1;
    const std::int32_t y = pattern == 12 || pattern == 13 ? 1 : 0;
    writePhase(applet, port, "DeBayerEnhanced_Interpolation_IsRB_Number", x);
    writePhase(applet, port, "WhiteBalance_White_WhereAmI_Colour_InvX_Number", x);
    writePhase(applet, port, "DeBayerEnhanced_Swap_IsBRthenGG_Value", 1 - y);
    writePhase(applet, port, "WhiteBalance_White_WhereAmI_Colour_InvY_Number", y);
    writePhase(applet, port, "DeBayerFast_Interpolation5x5_IsBCol_FirstR_Number", x);
    writePhase(applet, port, "DeBayerFast_Interpolation5x5_G_Line_FirstG_Number", y);
}

// The RG/GB block: the pattern (0..3) corrected for the parity of the region's first column
// and line; a mirrored line (vantage point 1) swaps the columns and counts the column parity
// from the right-hand edge. The white balance keeps the requested pattern.
void rgGbPhase(FgPxWrapperImpl& applet, int port, std::int32_t pattern, std::int32_t vantagePoint) {
    const auto u = [&](std::int32_t parameter) { return shadowU32(applet, port, parameter); };
    std::uint32_t column = u(id::kXOffset) & 1u;
    const std::uint32_t line = u(id::kYOffset) & 1u;
    std::int32_t effective = pattern;
    if (vantagePoint == 1) {
        column = (u(id::kSensorWidth) - u(id::kWidth) - u(id::kXOffset)) & 1u;
        if (pattern >= 0 && pattern <= 3) effective = pattern ^ 1;
    }
    if (effective >= 0 && effective <= 3) effective ^= static_cast<std::int32_t>(column ^ (line << 1));
    static constexpr std::int32_t kMode[] = {2, 1, 0, 3};
    if (effective < 0 || effective > 3) throw error::kOutOfRange;
    writePhase(applet, port, "DeBayerEnhancedRAW_Mode_Mode_Value", kMode[effective]);
    writePhase(applet, port, "DeBayerRAW_Bayer_BayerInit", effective);
    writePhase(applet, port, "WhiteBalance_White_BayerInit", pattern);
}

// FG_BAYERINIT: kept, then applied through the applet's phase writer.
void bayerInit(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const vexa::access::BayerPhaseWriter phase = vexa::access::accessState(applet).bayerPhase;
    if (phase == nullptr) throw error::kNotSupported;
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value, [&] {
        vexa::access::applyBayerPhase(applet, port, phase, value.int32, shadowI32(applet, port, id::kVantagePoint));
    });
}

// FG_SAMPLING_RATE: kept; the height and the y offset are set again (the frame buffer and the
// image trigger window follow the rate), then the row's writes select the line source.
void samplingRate(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value, [&] {
        vexa::access::callSetter(applet, id::kHeight, port, shadowI32(applet, port, id::kHeight), true);
        vexa::access::callSetter(applet, id::kYOffset, port, shadowI32(applet, port, id::kYOffset), true);
        for (const vexa::tables::DesignWrite& write : row.writes)
            vexa::access::writeSetterWrite(applet, write, port, value);
    });
}

}  // namespace

namespace detail {
void registerLineBayer() {
    vexa::access::registerBayerPhase("lineRbGg", &rbGgPhase);
    vexa::access::registerBayerPhase("lineRgGb", &rgGbPhase);
    vexa::access::registerSetterBody("bayerInit", &bayerInit);
    vexa::access::registerSetterBody("samplingRate", &samplingRate);
}
}  // namespace detail

}  // namespace vexa::line_common
