// Value forms: the form a parameter's value takes, chosen from its description or a type
// code, and a value read or written in that form.
#include <algorithm>
#include <cstring>

#include "SessionParts.h"
#include "Values.h"
#include "Text.h"

namespace grabctl {

namespace {

constexpr int kInfoSymbolValue = 0x1100;
constexpr int kNotAligned = -7080;
constexpr int kOutOfRange = -6000;
constexpr uint32_t kMaxFieldCount = 1u << 20;
// The applet copies a text parameter into the caller's buffer, up to 640 KiB and its
// terminator, whatever type code was asked: every value is read through a buffer that wide.
constexpr size_t kTextBufferSize = 655360 + 1;

[[noreturn]] void usage(const std::string& what, const std::string& detail) {
    notUnderstood(what, detail);
}

// A user's text for the JSON document; the applet's own texts are UTF-8 already.
Json jsonText(const std::string& text) { return jsonSafe(text); }

// Room for any value form the applet may write or read, zeroed.
struct ScalarBuffer {
    std::vector<uint64_t> words = std::vector<uint64_t>((kTextBufferSize + 7) / 8, 0);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(words.data());

    ScalarBuffer() = default;
    ScalarBuffer(const ScalarBuffer&) = delete;
    ScalarBuffer& operator=(const ScalarBuffer&) = delete;

    template <typename T>
    T as() const {
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    template <typename T>
    void put(T value) {
        std::memcpy(bytes, &value, sizeof value);
    }
};

// An element of an array parameter holds 32 bits, given as a signed or an unsigned number.
int32_t elementFromText(const std::string& text, const std::string& what) {
    if (auto v = parseInt32(text)) return *v;
    if (auto v = parseUInt32(text)) return static_cast<int32_t>(*v);
    if (isIntegerText(text))
        usage(what, shortened(text) + " is out of range; an element holds 32 bits "
                           "(-2147483648 to 4294967295)");
    usage(what, "'" + shortened(text) + "' is not an integer");
}

std::string symbolOf(const Description* d, int64_t value) {
    if (!d) return {};
    for (const auto& e : d->entries)
        if (e.value == value) return e.symbol.empty() ? e.text : e.symbol;
    return {};
}

// The type codes that read and write a described parameter in its own form.
std::vector<int> codesOfKind(int kind) {
    switch (kind) {
    case VEXA_NODE_INT32: return {VEXA_VALUE_INT32};
    case VEXA_NODE_UINT32: return {VEXA_VALUE_UINT32};
    case VEXA_NODE_ENUM: return {VEXA_VALUE_INT32, VEXA_VALUE_UINT32};
    case VEXA_NODE_INT64: return {VEXA_VALUE_INT64};
    case VEXA_NODE_UINT64: return {VEXA_VALUE_UINT64};
    case VEXA_NODE_DOUBLE: return {VEXA_VALUE_DOUBLE};
    case VEXA_NODE_STRING: return {VEXA_VALUE_TEXT, VEXA_VALUE_STRING};
    case VEXA_NODE_INT_FIELD: return {VEXA_VALUE_FIELD_BLOCK, VEXA_VALUE_INDEXED};
    default: return {};
    }
}

std::string codesText(const std::vector<int>& codes) {
    std::string text;
    for (size_t i = 0; i < codes.size(); ++i)
        text += (i == 0 ? "" : i + 1 == codes.size() ? " or " : ", ") + std::to_string(codes[i]);
    return text;
}

}  // namespace

void Session::chooseForm(Target& t, std::optional<int> type, const std::string& what) const {
    if (type) {
        t.type = *type;
        switch (*type) {
        case VEXA_VALUE_INT32: t.form = Form::Int32; break;
        case VEXA_VALUE_UINT32: t.form = Form::UInt32; break;
        case VEXA_VALUE_INT64: t.form = Form::Int64; break;
        case VEXA_VALUE_UINT64: t.form = Form::UInt64; break;
        case VEXA_VALUE_DOUBLE: t.form = Form::Double; break;
        case VEXA_VALUE_TEXT: t.form = Form::Text; break;
        case VEXA_VALUE_STRING:
            // Only a string parameter answers with a pointer; any other writes its value
            // there. Where the description does not say string, grabctl cannot know.
            if (!t.description)
                usage(what, "value type code 22 is for string parameters only, and this one has "
                            "no description that says so (type 6 reads a design text)");
            if (t.description->kind != VEXA_NODE_STRING)
                usage(what, "value type code 22 is for string parameters only; this one is " +
                                std::string(kindName(t.description->kind)));
            t.form = Form::String;
            break;
        case VEXA_VALUE_FIELD_BLOCK:
        case VEXA_VALUE_INDEXED: t.form = Form::Field; break;
        default:
            usage(what, "value type code " + std::to_string(*type) +
                            " is none of 1, 2, 3, 4, 5, 6, 22, 4096, 4098");
        }
        // The applet answers and reads in the parameter's own form whatever the code, so a
        // code of another form would only reinterpret the bytes.
        if (t.description) {
            const auto codes = codesOfKind(t.description->kind);
            if (!codes.empty() && std::find(codes.begin(), codes.end(), *type) == codes.end())
                usage(what, "value type code " + std::to_string(*type) +
                                " does not fit this parameter's form, " +
                                kindName(t.description->kind) + "; it takes " + codesText(codes) +
                                ", or leave --type out");
        }
        return;
    }
    switch (t.description ? t.description->kind : -1) {
    case VEXA_NODE_INT32: t.form = Form::Int32; t.type = VEXA_VALUE_INT32; break;
    case VEXA_NODE_UINT32: t.form = Form::UInt32; t.type = VEXA_VALUE_UINT32; break;
    case VEXA_NODE_INT64: t.form = Form::Int64; t.type = VEXA_VALUE_INT64; break;
    case VEXA_NODE_UINT64: t.form = Form::UInt64; t.type = VEXA_VALUE_UINT64; break;
    case VEXA_NODE_DOUBLE: t.form = Form::Double; t.type = VEXA_VALUE_DOUBLE; break;
    case VEXA_NODE_STRING: t.form = Form::String; t.type = VEXA_VALUE_STRING; break;
    case VEXA_NODE_INT_FIELD: t.form = Form::Field; t.type = VEXA_VALUE_FIELD_BLOCK; break;
    default: t.form = Form::Int32; t.type = VEXA_VALUE_UINT32; break;  // enumerations too
    }
}

Session::ValueText Session::readValue(const Target& t, const std::string& selector,
                                      const std::string& what) {
    const Description* d = t.description ? &*t.description : nullptr;
    if (t.form != Form::Field && !selector.empty())
        usage(what, "an index is only given for array parameters");
    auto integer = [&](auto value) {
        std::string plain = std::to_string(value);
        if (d && d->kind == VEXA_NODE_ENUM) {
            std::string symbol = symbolOf(d, static_cast<int64_t>(value));
            if (!symbol.empty()) plain += " (" + symbol + ")";
        }
        return ValueText{plain, value};
    };
    // The applet writes a value in its parameter's own form, whatever the type code asks:
    // every scalar is read through a zeroed buffer wide enough for any of them.
    ScalarBuffer buffer{};
    auto fetch = [&]() { check(applet_.getParameter(t.id, buffer.bytes, t.port, t.type), what); };
    switch (t.form) {
    case Form::Int32:
        fetch();
        return integer(buffer.as<int32_t>());
    case Form::UInt32:
        fetch();
        return integer(buffer.as<uint32_t>());
    case Form::Int64:
        fetch();
        return integer(buffer.as<int64_t>());
    case Form::UInt64:
        fetch();
        return integer(buffer.as<uint64_t>());
    case Form::Double: {
        fetch();
        double value = buffer.as<double>();
        return {formatDouble(value), value};
    }
    case Form::Text: {
        fetch();
        buffer.bytes[kTextBufferSize - 1] = '\0';
        std::string s = reinterpret_cast<const char*>(buffer.bytes);
        return {s, jsonText(s)};
    }
    case Form::String: {
        // chooseForm gives this form to described string parameters only
        fetch();
        char* text = buffer.as<char*>();
        std::string s = text ? text : "";
        if (text) applet_.freeString(t.id, text, t.port, VEXA_VALUE_STRING);
        return {s, jsonText(s)};
    }
    case Form::Field: {
        std::string sel = selector;
        if (sel.empty()) {
            if (!d || d->elementCount <= 0)
                usage(what, "give INDEX or FIRST:COUNT for an array parameter");
            sel = "0:" + std::to_string(d->elementCount);
        }
        auto colon = sel.find(':');
        if (colon == std::string::npos) {
            auto index = parseUInt32(sel);
            if (!index) usage(what, "bad index '" + shortened(sel) + "'");
            IndexedValue element{0, *index};
            check(applet_.getParameter(t.id, &element, t.port, VEXA_VALUE_INDEXED), what);
            return {std::to_string(element.value), element.value};
        }
        auto first = parseUInt32(sel.substr(0, colon));
        auto count = parseUInt32(sel.substr(colon + 1));
        if (!first || !count || *count == 0 || *count > kMaxFieldCount)
            usage(what, "bad range '" + shortened(sel) + "' (FIRST:COUNT, COUNT from 1 to " +
                            std::to_string(kMaxFieldCount) + ")");
        std::vector<int32_t> values(*count, 0);
        FieldValueBlock block{VEXA_VALUE_INT32, *first, *count, values.data()};
        check(applet_.getParameter(t.id, &block, t.port, VEXA_VALUE_FIELD_BLOCK), what);
        std::string plain = std::to_string(*first) + ":";
        for (size_t i = 0; i < values.size(); ++i)
            plain += (i ? "," : "") + std::to_string(values[i]);
        return {plain, values};
    }
    }
    return {};
}

std::optional<int32_t> Session::shownEnumValue(const Target& t, const std::string& text,
                                               const std::string& what) const {
    const Description* d = t.description ? &*t.description : nullptr;
    if (!d || d->kind != VEXA_NODE_ENUM) return std::nullopt;
    const size_t open = text.find(" (");
    if (open == std::string::npos || text.back() != ')') return std::nullopt;
    auto number = parseInt32(text.substr(0, open));
    if (!number) return std::nullopt;
    const std::string name = text.substr(open + 2, text.size() - open - 3);
    const std::string symbol = symbolOf(d, *number);
    if (symbol != name)
        usage(what, "the number and the name differ: " + std::to_string(*number) + " is " +
                        (symbol.empty() ? "none of " + rangeText(d) : symbol));
    return number;
}

int32_t Session::integerFromText(const Target& t, const std::string& text, const std::string& what) {
    const Description* d = t.description ? &*t.description : nullptr;
    if (t.form == Form::UInt32) {
        if (auto v = parseUInt32(text)) return static_cast<int32_t>(*v);
    } else if (auto v = parseInt32(text)) {
        return *v;
    }
    const std::string number =
        "'" + shortened(text) + "' is not a " +
        (t.form == Form::UInt32 ? "32-bit unsigned integer" : "32-bit integer");
    // a described integer takes numbers only, an enumeration its own names too
    if (d && d->kind != VEXA_NODE_ENUM) usage(what, number);
    if (auto shown = shownEnumValue(t, text, what)) return *shown;
    if (d && !d->entries.empty()) {
        for (const auto& e : d->entries)
            if (e.symbol == text || e.text == text) return e.value;
        usage(what, "not one of " + rangeText(d));
    }
    // where no description tells the allowed values, a symbolic name of any of the applet's
    // tables
    int32_t value = applet_.library().info(kInfoSymbolValue, 0, 0,
                                           const_cast<char*>(text.c_str()), nullptr);
    if (value != -2070) return value;
    usage(what, number + " or symbolic name");
}

void Session::writeValue(const Target& t, const std::string& text, const std::string& what) {
    auto write = [&](const void* value, int type) {
        const int result = applet_.setParameter(t.id, value, t.port, type);
        // the step a value must keep, and the limits in force, stand in the parameter's
        // description
        const Description* d = t.description ? &*t.description : nullptr;
        if (result == kNotAligned && d && d->incInt > 1)
            refusal(what, result, "in steps of " + std::to_string(d->incInt));
        if (result == kOutOfRange && d && d->kind != VEXA_NODE_STRING)
            refusal(what, result,
                    (d->kind == VEXA_NODE_ENUM ? "allowed: " : "range in force: ") + rangeText(d));
        check(result, what);
    };
    // The applet reads a value in its parameter's own form: integers go out sign- or
    // zero-extended to 64 bits in a zeroed buffer, so a wider or narrower read stays
    // inside it and sees the same number.
    ScalarBuffer buffer{};
    const auto writeScalar = [&](auto value) {
        buffer.put(value);
        write(buffer.bytes, t.type);
    };
    // a number of the form, or the usage error that names the form
    const auto parsed = [&](auto v, const char* form) {
        if (!v) usage(what, "'" + shortened(text) + "' is not " + form);
        return *v;
    };
    switch (t.form) {
    case Form::Int32: writeScalar(int64_t{integerFromText(t, text, what)}); return;
    case Form::UInt32: writeScalar(uint64_t{static_cast<uint32_t>(integerFromText(t, text, what))}); return;
    case Form::Int64: writeScalar(parsed(parseInt64(text), "a 64-bit integer")); return;
    case Form::UInt64: writeScalar(parsed(parseUInt64(text), "a 64-bit unsigned integer")); return;
    case Form::Double: writeScalar(parsed(parseDouble(text), "a number")); return;
    case Form::Text:
    case Form::String: {
        // Zero-padded, so a parameter that reads a number or a block there stays inside.
        std::vector<char> bytes(std::max<size_t>(text.size() + 1, 64), '\0');
        std::memcpy(bytes.data(), text.data(), text.size());
        write(bytes.data(), t.type);
        return;
    }
    case Form::Field: {
        if (auto eq = text.find('='); eq != std::string::npos) {
            auto index = parseUInt32(text.substr(0, eq));
            if (!index) usage(what, "bad index '" + shortened(text.substr(0, eq)) + "'");
            IndexedValue element{elementFromText(text.substr(eq + 1), what), *index};
            write(&element, VEXA_VALUE_INDEXED);
            return;
        }
        auto colon = text.find(':');
        if (colon == std::string::npos) usage(what, "give INDEX=VALUE or FIRST:V1,V2,...");
        auto first = parseUInt32(text.substr(0, colon));
        if (!first) usage(what, "bad first index in '" + shortened(text) + "'");
        std::vector<int32_t> values;
        std::string list = text.substr(colon + 1);
        size_t start = 0;
        while (start <= list.size()) {
            size_t comma = std::min(list.find(',', start), list.size());
            if (comma == start) usage(what, "bad value list '" + shortened(list) + "'");
            if (values.size() >= kMaxFieldCount) usage(what, "too many values");
            values.push_back(elementFromText(list.substr(start, comma - start), what));
            start = comma + 1;
        }
        FieldValueBlock block{VEXA_VALUE_INT32, *first, static_cast<uint32_t>(values.size()),
                              values.data()};
        write(&block, VEXA_VALUE_FIELD_BLOCK);
        return;
    }
    }
}

}  // namespace grabctl
