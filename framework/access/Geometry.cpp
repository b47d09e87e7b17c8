// Camera type and image geometry: sensor width, vantage point, width, height, x offset and
// y offset of a port, kept consistent with its tap-geometry sorter, frame-buffer window and
// image trigger window.
#include "ImageCommon.h"

namespace vexa::access::detail {

namespace error = vexa::core::error;
using vexa::core::SetValue;
using vexa::tables::SetterRow;

namespace {

struct Window {
    std::int32_t tapGeometry, sensorWidth, vantagePoint, xOffset, width, yOffset, height,
        imageTriggerMode;
};

Window windowOf(FgPxWrapperImpl& applet, int port) {
    return {shadowI32(applet, port, ids::kTapGeometry), shadowI32(applet, port, ids::kSensorWidth),
            shadowI32(applet, port, ids::kVantagePoint), shadowI32(applet, port, ids::kXOffset),
            shadowI32(applet, port, ids::kWidth),       shadowI32(applet, port, ids::kYOffset),
            shadowI32(applet, port, ids::kHeight),      shadowI32(applet, port, ids::kImgTriggerMode)};
}

// The bound of x offset + width: the sensor width for the right-hand vantage points,
// else the maximum line length.
std::int64_t lineLimit(FgPxWrapperImpl& applet, const Window& w) {
    return (w.vantagePoint == 1 || w.vantagePoint == 3)
               ? std::int64_t{static_cast<std::uint32_t>(w.sensorWidth)}
               : std::int64_t{maxLineLength(applet)};
}

void checkAlignment(FgPxWrapperImpl& applet, std::uint32_t value) {
    const auto multiple = static_cast<std::uint32_t>(intConstant(applet, "widthAlignment", 1));
    if (multiple > 1 && value % multiple != 0) throw error::kAlignment;
}

// The check phase of the parameters whose bounds depend on the port's other values; the
// row's own check has run before. Nothing changes here.
void checkGeometry(FgPxWrapperImpl& applet, int port, std::int32_t id, std::uint32_t v) {
    const Window w = windowOf(applet, port);
    const auto minimum = static_cast<std::uint32_t>(intConstant(applet, "minimumWidth", 8));
    switch (id) {
    case ids::kSensorWidth:
        if (v < minimum) throw error::kOutOfRange;
        decodeCameraLinkCamType(shadowI32(applet, port, ids::kCamType), nullptr, nullptr);
        if (v > maxLineLength(applet)) throw error::kOutOfRange;
        return;
    case ids::kWidth:
        // Limit minus offset in 64 bits: an offset beyond the limit leaves no room at all.
        if (v < minimum || std::int64_t{v} > lineLimit(applet, w) - static_cast<std::uint32_t>(w.xOffset))
            throw error::kOutOfRange;
        checkAlignment(applet, v);
        return;
    case ids::kXOffset:
        if (std::int64_t{v} > lineLimit(applet, w) - static_cast<std::uint32_t>(w.width))
            throw error::kOutOfRange;
        checkAlignment(applet, v);
        return;
    case ids::kHeight: {
        const auto multiple = static_cast<std::uint32_t>(intConstant(applet, "heightAlignment", 1));
        if (multiple > 1 && v % multiple != 0) throw error::kAlignment;
        return;
    }
    default: return;
    }
}

// The lines the frame buffer stores for a height: twice the height at a double sampling
// rate in an applet whose buffer follows it (access constant yLengthFollowsSamplingRate).
std::int32_t bufferLines(FgPxWrapperImpl& applet, int port, std::int32_t height) {
    if (intConstant(applet, "yLengthFollowsSamplingRate", 0) == 0 || !applet.portShadow(port).has(ids::kSamplingRate))
        return height;
    return shadowI32(applet, port, ids::kSamplingRate) == 2
               ? static_cast<std::int32_t>(static_cast<std::uint32_t>(height) * 2u)
               : height;
}

void applyGeometry(FgPxWrapperImpl& applet, int port, std::int32_t id) {
    const Window w = windowOf(applet, port);
    const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    const bool x = id == ids::kSensorWidth || id == ids::kVantagePoint || id == ids::kWidth ||
                   id == ids::kXOffset;
    const bool y = id == ids::kVantagePoint || id == ids::kHeight || id == ids::kYOffset;
    if (x) checkXOffsetAndWidth(w.vantagePoint, u(w.sensorWidth), u(w.xOffset), u(w.width),
                                maxLineLength(applet));
    if (y) checkYOffsetAndHeight(w.vantagePoint, 0, u(w.yOffset), u(w.height));
    writeTapGeometrySorter(applet, port, w.tapGeometry, w.sensorWidth, 0, w.vantagePoint, w.xOffset,
                           w.width, w.yOffset, w.height);
    // A Bayer applet's phase follows every geometry change, with the pattern last applied.
    AccessState& state = accessState(applet);
    if (state.bayerPhase != nullptr)
        applyBayerPhase(applet, port, state.bayerPhase, state.bayerPattern.at(static_cast<std::size_t>(port)),
                        w.vantagePoint);
    switch (id) {
    case ids::kWidth: writePortInt(applet, port, "Buffer_0_DRAM_A_0_XLength", w.width); break;
    case ids::kXOffset: writePortInt(applet, port, "Buffer_0_DRAM_A_0_XOffset", w.xOffset); break;
    case ids::kHeight:
        writePortInt(applet, port, "Buffer_0_DRAM_A_0_YLength", bufferLines(applet, port, w.height));
        writePortImageTriggerWindow(applet, port, w.imageTriggerMode);
        break;
    case ids::kYOffset: writePortImageTriggerWindow(applet, port, w.imageTriggerMode); break;
    default: break;
    }
}

// One body for the six geometry parameters: check, keep, store, apply, restore on failure.
void geometryBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    checkGeometry(applet, port, row.id, static_cast<std::uint32_t>(value.int32));
    ShadowCell& cell = shadowOf(applet, port, row.id);
    const std::int64_t kept = cell.integer;
    cell.integer = value.int32;
    try {
        applyGeometry(applet, port, row.id);
    } catch (int) {
        cell.integer = kept;
        throw;
    }
}

// The design's base-mode code of a camera type; -2075 for a type without one.
std::int32_t baseMode(std::int32_t camType) {
    struct Row {
        std::int32_t camType, mode;
    };
    static constexpr Row kRows[] = {
        {8, 0},   {216, 0}, {219, 0}, {308, 0}, {320, 0}, {500, 0}, {10, 1},  {218, 1},
        {220, 1}, {310, 1}, {321, 1}, {12, 2},  {208, 2}, {214, 2}, {14, 3},  {210, 3},
        {311, 3}, {322, 3}, {16, 4},  {212, 4}, {108, 5}, {110, 6}, {112, 7}, {120, 8}};
    for (const Row& r : kRows)
        if (r.camType == camType) return r.mode;
    throw error::kOutOfTable;
}

}  // namespace

// The camera mode of the type goes to the row's design parameters (the applet's own mode
// register, such as Camera_FullMode), or to Camera_BaseMode when the row names none.
void setCameraType(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    ShadowCell& cell = shadowOf(applet, port, row.id);
    const std::int64_t kept = cell.integer;
    cell.integer = value.int32;
    try {
        SetValue mode = value;
        mode.int32 = baseMode(value.int32);
        mode.int64 = mode.int32;
        if (row.writes.empty()) writePortInt(applet, port, "Camera_BaseMode", mode.int32);
        for (const vexa::tables::DesignWrite& write : row.writes) writeSetterWrite(applet, write, port, mode);
    } catch (int) {
        cell.integer = kept;
        throw;
    }
}

void registerGeometry() {
    registerSetterBody("cameraType", &setCameraType);
    registerSetterBody("geometry", &geometryBody);
}

}  // namespace vexa::access::detail
