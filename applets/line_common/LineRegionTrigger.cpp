// Region and image-trigger setters of the line-scan Bayer applets whose design has no
// sensor size, vantage point or sorter, and counts the image trigger window in line pairs:
// heights and y offsets are even, and the window gets half of each (truncated).
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "ImageCommon.h"
#include "LineCommon.h"
#include "PortParameters.h"

namespace vexa::line_common {

namespace error = vexa::core::error;
namespace id = vexa::access::id;
using vexa::access::detail::writePortInt;
using vexa::core::SetValue;
using vexa::tables::SetterRow;

namespace {

std::int32_t shadow(FgPxWrapperImpl& applet, int port, std::int32_t parameter) {
    return static_cast<std::int32_t>(vexa::access::shadowInt(applet, port, parameter));
}

// Half of a height or y offset of the port (truncated): the window counts line pairs.
std::int32_t half(FgPxWrapperImpl& applet, int port, std::int32_t parameter) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(shadow(applet, port, parameter)) / 2);
}

void writeHalvedWindow(FgPxWrapperImpl& applet, int port, std::int32_t mode) {
    vexa::access::writeImageTriggerWindow(applet, port, half(applet, port, id::kYOffset),
                                          half(applet, port, id::kHeight), mode);
}

// The region of a port without sensor size, vantage point or sorter: FG_WIDTH and
// FG_XOFFSET share the line length L (x offset + width <= L) and keep the applet's width
// alignment, FG_HEIGHT and FG_YOFFSET are even (their range is the row's check). Every
// check comes before the value is stored.
void checkRegion(FgPxWrapperImpl& applet, int port, std::int32_t parameter, std::uint32_t v) {
    using vexa::access::detail::intConstant;
    const std::int64_t length = vexa::access::detail::maxLineLength(applet);
    const auto alignment = static_cast<std::uint32_t>(intConstant(applet, "widthAlignment", 1));
    const auto partner = [&](std::int32_t p) { return static_cast<std::uint32_t>(shadow(applet, port, p)); };
    switch (parameter) {
    case id::kWidth:
        if (v < intConstant(applet, "minimumWidth", 1) || std::int64_t{v} > length - partner(id::kXOffset))
            throw error::kOutOfRange;
        break;
    case id::kXOffset:
        if (std::int64_t{v} > length - partner(id::kWidth)) throw error::kOutOfRange;
        break;
    default:
        if ((v & 1u) != 0) throw error::kAlignment;
        return;
    }
    if (alignment > 1 && v % alignment != 0) throw error::kAlignment;
}

void lineBayerRegion(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    checkRegion(applet, port, row.id, static_cast<std::uint32_t>(value.int32));
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value, [&] {
        switch (row.id) {
        case id::kWidth: writePortInt(applet, port, "Buffer_0_DRAM_A_0_XLength", value.int32); return;
        case id::kXOffset: writePortInt(applet, port, "Buffer_0_DRAM_A_0_XOffset", value.int32); return;
        case id::kHeight: writePortInt(applet, port, "Buffer_0_DRAM_A_0_YLength", value.int32); break;
        default: break;
        }
        writeHalvedWindow(applet, port, shadow(applet, port, id::kImageTriggerMode));
    });
}

// FG_IMGTRIGGERMODE: the camera's frame-valid handling, the trigger mode and the window;
// once they are written, the access modes of the trigger input parameters and of
// FG_IMGTRIGGER_ASYNC_HEIGHT.
void halvedImageTriggerMode(FgPxWrapperImpl& applet, const SetterRow& row, int port,
                            const SetValue& value) {
    const std::int32_t mode = value.int32;
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value, [&] {
        std::int32_t designMode = 0;
        switch (mode) {
        case 0:
        case 9: designMode = 0; break;
        case 2:
        case 8: designMode = 1; break;
        case 5:
        case 6: designMode = 2; break;
        default: throw error::kOutOfTable;
        }
        writePortInt(applet, port, "Camera_FvalMode", 0);
        writePortInt(applet, port, "Trigger_CameraFVALMode_SelectSource", mode == 9 ? 1 : 0);
        writePortInt(applet, port, "Trigger_Trigger_ImgTriggerMode", designMode);
        writePortInt(applet, port, "Trigger_Trigger_MaxGatedHeight", mode == 6 ? 1 : 0);
        writeHalvedWindow(applet, port, mode);
    });
    vexa::access::requestImageTriggerAccessModes(applet, port, mode);
}

// FG_IMGTRIGGER_ASYNC_HEIGHT: in mode 8 the window's y offset is in line pairs, as every
// other write of the window.
void halvedImageTriggerAsyncHeight(FgPxWrapperImpl& applet, const SetterRow& row, int port,
                                   const SetValue& value) {
    vexa::access::setImageTriggerAsyncHeight(applet, row, port, value, half(applet, port, id::kYOffset));
}

}  // namespace

namespace detail {
void registerLineRegionTrigger() {
    vexa::access::registerSetterBody("lineBayerRegion", &lineBayerRegion);
    vexa::access::registerSetterBody("halvedImageTriggerMode", &halvedImageTriggerMode);
    vexa::access::registerSetterBody("halvedImageTriggerAsyncHeight", &halvedImageTriggerAsyncHeight);
}
}  // namespace detail

}  // namespace vexa::line_common
