// The stand-in design-model reader: any text either parses or gives a message; a parsed
// design's values format and read back, and quoted fields read back unchanged.
#include <cstdlib>
#include <string>
#include <string_view>

#include "Design.h"

using namespace vexa::sim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Design design;
    std::string error;
    if (!parseDesign(text, design, error)) {
        if (error.empty()) std::abort();  // a refusal always says why
    } else {
        for (const DesignParam& p : design.params) {
            uint64_t cell = 0;
            if (parseValue(p, formatValue(p, p.init), cell) && p.type != ValueType::String &&
                p.type != ValueType::Double && cell != truncateToWidth(p, p.init))
                std::abort();  // an integer value survives formatting
        }
    }
    // A field quoted for the design text reads back as the same name.
    const std::string name(text.substr(0, 64));
    if (name.find('\0') == std::string::npos) {
        Design quoted;
        const std::string line = "vexa-design 1\nname " + quoteField(name) + "\n";
        if (!parseDesign(line, quoted, error) || quoted.name != name) std::abort();
    }
    return 0;
}
