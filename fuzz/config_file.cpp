// The camera configuration file reader: identity lookups, header and port keys in every
// value form, bounded copies into small buffers, and the number readers on raw text.
#include <cstring>
#include <string>
#include <string_view>

#include "Fg_ConfigFileParser.h"
#include "FuzzInput.h"

// Runs each input twice: first as raw text through the static number readers, then as a file
// through a parser object. Results are ignored, so a fault shows only as a crash, sanitizer report
// or timeout.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int32_t i32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    double real = 0;
    Fg_ConfigFileParser::getIntValue(text, &i32);
    Fg_ConfigFileParser::getIntValue(text, &i64);
    Fg_ConfigFileParser::getIntValue(text, &u64);
    Fg_ConfigFileParser::getDoubleValue(text, &real);

    const std::string path = vexafuzz::writeInput(data, size, ".mcf");
    if (path.empty()) return 0;
    {
        Fg_ConfigFileParser parser(nullptr, path.c_str(), 1);
        // Eight bytes: a value of eight or more characters cannot fit with its terminator.
        char small[8];
        char value[Fg_ConfigFileParser::kValueBufferSize];
        parser.parseKeyFromLine("Hersteller", value, sizeof value);
        parser.parseKeyFromLine("Typ", small, sizeof small);
        parser.parseIntKeyFromHeader("AktivePort", &i32);
        // Applets have one or two camera ports, so port 2 asks for one past the last.
        for (int port = 0; port < 3; ++port) {
            parser.parsePortIntKey(port, "FG_WIDTH", &i32);
            parser.parsePortIntKey(port, "FG_TIMEOUT", &i64);
            parser.parsePortIntKey(port, "FG_HEIGHT", &u64);
            parser.parsePortDoubleKey(port, "FG_LINEPERIODE", &real);
            parser.parsePortKey(port, "FG_DEBUGFILE", value, sizeof value);
            parser.parsePortKey(port, "FG_LUT_CUSTOM_FILE", small, sizeof small);
        }
        std::string out;
        // Names the section directly, here with a line end and below without one.
        parser.parseKey("[Kamerasektion]\n", "ConfigFileVersion", out);
        parser.parseDoubleKey("[Port A]", "FG_GAMMA", &real);
    }
    // The parser's scope has ended, so it is destroyed before its file goes.
    std::remove(path.c_str());
    return 0;
}
