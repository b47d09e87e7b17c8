/*
 * Answers numeric queries by a switch over the query code, and hands results back in three ways:
 * the return value, an int32 written through `value`, and an address written through `address`.
 * The answers come from fixed numbers, the applet's constant tables, the two module-wide cells for
 * board index and Hap handle, and a name map built on first use. Refused queries return a negative
 * code and set no last error, since no applet object takes part.
 */
#include "AppletInfo.h"

#include <map>
#include <string>

#include "ErrorCodes.h"
#include "ModuleCells.h"

namespace vexa::core {
namespace {

using SymbolMap = std::map<std::string, std::int32_t, std::less<>>;

// Built once per library from the applet's symbol list; the function-local static makes
// concurrent first lookups wait for the one construction.
const SymbolMap& symbolMap(const vexa::tables::AppletTables& tables) {
    // The first call's tables fill the map and later calls get that map whatever they pass, so a
    // library must keep to one set of tables.
    static const SymbolMap map = [&tables] {
        SymbolMap symbols;
        // emplace leaves an existing entry alone: when a name occurs twice in the list, the first
        // value wins.
        for (const auto& symbol : tables.symbols) symbols.emplace(symbol.name, symbol.value);
        return symbols;
    }();
    return map;
}

// A null pointer skips the write and the query still returns its normal result, so a caller may
// ask for a block's size without its address, or the reverse.
void writeInt(void* value, std::int32_t number) {
    if (value != nullptr) *static_cast<std::int32_t*>(value) = number;
}

void writeAddress(const void** address, const void* data) {
    if (address != nullptr) *address = data;
}

}  // namespace

int appletInfo(const vexa::tables::AppletTables& tables, int query, std::uint32_t index,
               int parameter, void* value, const void** address) {
    const auto& info = tables.info;
    // The comparison is unsigned, so an index of -1 from a C caller arrives as 4294967295 and
    // fails the port check instead of passing as a small number.
    const std::uint32_t ports = static_cast<std::uint32_t>(info.portCount);
    const bool portValid = index < ports;
    switch (query) {
    case 0x0350: return info.rgbCamera;
    case 0x0410: return 0;
    case 0x0411:
        writeInt(value, static_cast<std::int32_t>(info.icon.size));
        writeAddress(address, info.icon.data);
        return 0;
    case 0x0412:
        writeInt(value, static_cast<std::int32_t>(info.design.size));
        writeAddress(address, info.design.data);
        return 0;
    case 0x0413: writeAddress(address, info.hardwareAppletId); return 0;
    case 0x0414: writeAddress(address, info.hardwareAppletMultiDataId); return 0;
    case 0x0415: return 1;
    case 0x0700:
    case 0x0750:
    case 0x0760:
    case 0x1200: return info.portCount;
    case 0x0800: return 0x00020001;
    case 0x0870: return 0;
    case 0x0880: return info.boardModel;
    case 0x0890: return 0;
    case 0x0900: writeInt(value, 0); return 0;
    case 0x0A00: return 0;
    case 0x0B00: return info.areaScan;
    case 0x0C00: return info.cameraLinkMedium;
    case 0x0D00: return info.cameraLinkFull;
    case 0x1000: writeAddress(address, info.description); return 0;
    case 0x1010: writeAddress(address, info.category); return 0;
    case 0x1020: writeAddress(address, info.classString); return 0;
    case 0x1030: writeInt(value, storeOrGetBoardIndex(0)); return 0;
    case 0x1040: writeInt(value, static_cast<std::int32_t>(storeOrGetHapHandle(0))); return 0;
    case 0x1050: writeAddress(address, info.appletName); return 0;
    case 0x1060: writeAddress(address, info.version); return 0;
    case 0x1070: writeAddress(address, info.build); return 0;
    // Here `value` is an input, the symbol's name as a zero-terminated string. Null is refused
    // before the lookup, which would otherwise compare against a null string. The symbol's number
    // is the return value; nothing is written.
    case 0x1100: {
        if (value == nullptr) return error::kInvalidArgument;
        const auto& symbols = symbolMap(tables);
        const auto it = symbols.find(static_cast<const char*>(value));
        return it == symbols.end() ? error::kInvalidArgument : it->second;
    }
    case 0x1210:
    case 0x1220:
    case 0x1250: return portValid ? 1 : error::kInvalidArgument;
    // With 4 ports, index 2 and parameter 0 answer 2, while index 4 or parameter 1 answers -2070.
    case 0x1230:
    case 0x1240:
        return portValid && parameter == 0 ? static_cast<int>(index) : error::kInvalidArgument;
    case 0x1260: return portValid ? info.perPortNumber : error::kInvalidArgument;
    default: return error::kNotSupported;
    }
}

}  // namespace vexa::core
