#pragma once
// Internal helpers shared by the geometry, output-format, simulator and limit sources.
#include <cstdint>
#include <cstring>

#include "AccessLayer.h"
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "ImageAccess.h"

namespace vexa::access::detail {

// A 32-bit shadow value of a port, as an unsigned or signed number.
inline std::uint32_t shadowU32(FgPxWrapperImpl& applet, int port, std::int32_t id) {
    return static_cast<std::uint32_t>(shadowOf(applet, port, id).integer);
}
inline std::int32_t shadowI32(FgPxWrapperImpl& applet, int port, std::int32_t id) {
    return static_cast<std::int32_t>(shadowOf(applet, port, id).integer);
}
inline double shadowReal(FgPxWrapperImpl& applet, int port, std::int32_t id) {
    return shadowOf(applet, port, id).real;
}

// A constant of the applet's tables (applet.json) or its access constants, or `fallback`.
// Resolved once per object.
inline std::int64_t intConstant(FgPxWrapperImpl& applet, LiteralName name, std::int64_t fallback) {
    const AccessState& state = accessState(applet);
    if (const auto* c = state.tableConstant(name)) return c->value.integer;
    return state.constant(name, fallback);
}
inline double realConstant(FgPxWrapperImpl& applet, LiteralName name, double fallback) {
    if (const auto* c = accessState(applet).tableConstant(name)) return c->value.real;
    return fallback;
}

// The applet's maximum line length L (bound of the sensor width and of x offset + width).
inline std::uint32_t maxLineLength(FgPxWrapperImpl& applet) {
    return static_cast<std::uint32_t>(intConstant(applet, "sensorWidthLimit", 49140));
}
// The simulator's pixels per clock k.
inline std::uint32_t pixelsPerClock(FgPxWrapperImpl& applet) {
    const auto k = accessState(applet).constant("pixelFrequencyFactor", 1);
    return k < 1 ? 1u : static_cast<std::uint32_t>(k);
}

// Writes a 32-bit integer to the port's design parameter "Device1_Process<port>_" + name
// (type code 2, DMA index = port); -2031 when the applet's list lacks it. The name is a
// literal, resolved once per object and port (designIndex).
inline void writePortInt(FgPxWrapperImpl& applet, int port, LiteralName name, std::int32_t value) {
    writeDesign(applet, designIndex(applet, port, name), &value, static_cast<std::uint32_t>(port), 2);
}
inline std::uint32_t readPortU32(FgPxWrapperImpl& applet, int port, LiteralName name) {
    std::uint32_t value = 0;
    readDesign(applet, designIndex(applet, port, name), &value, static_cast<std::uint32_t>(port), 2);
    return value;
}

// Calls the registered setter of `id` for `port` with the throw flag set.
void chainSetter(FgPxWrapperImpl& applet, std::int32_t id, int port, std::int32_t value);
void chainSetterReal(FgPxWrapperImpl& applet, std::int32_t id, int port, double value);

template <typename T>
void put(void* out, T v) {
    if (out == nullptr) throw vexa::core::error::kInvalidArgument;
    std::memcpy(out, &v, sizeof v);
}

// The body of FG_CAMERA_LINK_CAMTYPE: keep, store, write the type's camera mode.
void setCameraType(FgPxWrapperImpl& applet, const vexa::tables::SetterRow& row, int port,
                   const vexa::core::SetValue& value);

void registerGeometry();
void registerOutputFormat();
void registerSimulator();

}  // namespace vexa::access::detail
