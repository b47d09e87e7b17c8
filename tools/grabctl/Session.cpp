#include "Session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Text.h"
#include "Values.h"

namespace grabctl {

// Objects keep their keys in the order they are set: a parameter's index, id, name and
// value come first.
using Json = nlohmann::ordered_json;

struct Session::ValueText {
    std::string plain;  // the table's text
    Json json;          // the JSON document's value; null where there is none
};

namespace {

constexpr int kInfoSymbolValue = 0x1100;
constexpr int kInfoPorts = 0x0700;
constexpr const char* kConfigFileType = ".mcf";
constexpr uint32_t kMaxFieldCount = 1u << 20;
constexpr unsigned kMaxXmlLength = 256u << 20;
// The applet copies a text parameter into the caller's buffer, up to 640 KiB and its
// terminator, whatever type code was asked: every value is read through a buffer that wide.
constexpr size_t kTextBufferSize = 655360 + 1;

std::string portText(int port) { return " on port " + std::to_string(port); }

[[noreturn]] void usage(const std::string& what, const std::string& detail) {
    notUnderstood(what, detail);
}

// A user's text for the JSON document; the applet's own texts are UTF-8 already.
Json jsonText(const std::string& text) { return jsonSafe(text); }

size_t displayWidth(const std::string& utf8) {
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Prints rows as columns separated by two blanks, each as wide as its widest cell; the
// last column is not padded.
void printTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], displayWidth(row[c]));
    }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line += std::string(widths[c] - displayWidth(row[c]) + 2, ' ');
        }
        out << line << '\n';
    }
}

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
        usage(what, text + " is out of range; an element holds 32 bits "
                           "(-2147483648 to 4294967295)");
    usage(what, "'" + text + "' is not an integer");
}

std::string symbolOf(const Description* d, int64_t value) {
    if (!d) return {};
    for (const auto& e : d->entries)
        if (e.value == value) return e.symbol.empty() ? e.text : e.symbol;
    return {};
}

}  // namespace

void notUnderstood(const std::string& what, const std::string& detail) {
    throw Failure{what, detail, kExitNotUnderstood, 0};
}

void failed(const std::string& what, const std::string& detail) {
    throw Failure{what, detail, kExitFailed, 0};
}

void refused(const std::string& what, int code, ScanKind kind, const std::string& reason) {
    throw Failure{what, describeError(code, kind) + (reason.empty() ? "" : " (" + reason + ")"),
                  kExitFailed, code};
}

std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size()) {
                word += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = inWord = true;
        } else if (c == '#') {
            break;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) usage("command line", "unterminated quote");
    if (inWord) words.push_back(std::move(word));
    return words;
}

Session::Session(Applet& applet, std::ostream& out)
    : applet_(applet), out_(out), kind_(applet.library().scanKind()) {}

void Session::check(int result, const std::string& what) const {
    if (result < 0) refused(what, result, kind_);
}

Session::CommandArgs Session::parseArgs(const std::vector<std::string>& words,
                                        const std::string& usageText) const {
    CommandArgs args;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        auto operand = [&]() -> const std::string& {
            if (i + 1 >= words.size()) usage(words[0], w + " needs a value; usage: " + usageText);
            return words[++i];
        };
        if (w == "--port") {
            const std::string& v = operand();
            auto port = parseInt32(v);
            if (!port || *port < 0) usage(words[0], "bad port '" + v + "'");
            args.port = *port;
        } else if (w == "--type") {
            const std::string& v = operand();
            auto type = parseInt32(v);
            if (!type) usage(words[0], "bad value type code '" + v + "'");
            args.type = *type;
        } else if (w == "--json") {
            args.json = true;
        } else if (w == "-o") {
            args.outputFile = operand();
        } else if (w.size() > 2 && w.rfind("--", 0) == 0) {
            usage(words[0], "unknown option " + w + "; usage: " + usageText);
        } else {
            args.positional.push_back(w);
        }
    }
    // a port the applet lacks: every answer would be a refusal, so say so once
    const int ports = applet_.library().infoResult(kInfoPorts);
    if (ports >= 0 && args.port >= ports)
        failed(words[0] + portText(args.port),
               "no such port; the applet has " +
                   (ports == 0   ? std::string("none")
                    : ports == 1 ? std::string("port 0 only")
                                 : "ports 0 to " + std::to_string(ports - 1)));
    return args;
}

void Session::execute(const std::vector<std::string>& words) {
    if (words.empty()) return;
    const std::string& command = words[0];
    auto expect = [&](const CommandArgs& args, size_t low, size_t high, const char* usageText) {
        if (args.positional.size() < low || args.positional.size() > high)
            usage(command, std::string("usage: ") + usageText);
    };
    if (command == "params") {
        auto args = parseArgs(words, "params [--port N] [--json]");
        expect(args, 0, 0, "params [--port N] [--json]");
        listParameters(args);
    } else if (command == "get") {
        const char* u = "get NAME|ID [INDEX|FIRST:COUNT] [--port N] [--type N]";
        auto args = parseArgs(words, u);
        expect(args, 1, 2, u);
        getCommand(args);
    } else if (command == "set") {
        const char* u = "set NAME|ID VALUE [--port N] [--type N]";
        auto args = parseArgs(words, u);
        expect(args, 2, 2, u);
        setCommand(args);
    } else if (command == "xml") {
        const char* u = "xml [--port N] [-o FILE]";
        auto args = parseArgs(words, u);
        expect(args, 0, 0, u);
        xmlCommand(args);
    } else if (command == "save" || command == "load") {
        std::string u = command + " FILE.mcf";
        auto args = parseArgs(words, u);
        expect(args, 1, 1, u.c_str());
        saveCommand(args, command == "save");
    } else if (command == "info") {
        expect(parseArgs(words, "info"), 0, 0, "info");
        infoCommand();
    } else if (command == "events") {
        expect(parseArgs(words, "events"), 0, 0, "events");
        eventsCommand();
    } else {
        usage(command, "unknown command (params, get, set, xml, save, load, info, events, run)");
    }
}

int Session::runScript(std::istream& in, std::ostream& err, const std::string& what) {
    std::string line;
    int number = 0;
    errno = 0;
    while (std::getline(in, line)) {
        ++number;
        try {
            auto words = splitCommandLine(line);
            if (!words.empty() && words[0] == "run")
                usage("run", "scripts cannot run other scripts");
            execute(words);
            out_.flush();
        } catch (const Failure& f) {
            out_.flush();
            err << "grabctl: line " << number << ": " << f.message() << '\n';
            return f.exitCode;
        }
        errno = 0;
    }
    // a read that failed (a folder gives no line at all) is no end of the script
    if (in.bad()) {
        const int error = errno;
        failed(what, "cannot read the script" +
                         (error ? ": " + std::string(std::strerror(error)) : std::string()));
    }
    return 0;
}

const std::vector<Parameter>& Session::catalogue() {
    if (catalogue_) return *catalogue_;
    int count = applet_.nrOfParameters();
    check(count, "list parameters");
    std::vector<Parameter> params;
    params.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Parameter p;
        p.index = i;
        p.id = applet_.parameterId(i);
        const char* name = applet_.parameterName(i);
        p.name = name ? latin1ToUtf8(name) : "?";
        params.push_back(std::move(p));
    }
    catalogue_ = std::move(params);
    return *catalogue_;
}

Session::Target Session::resolve(const std::string& nameOrId, int port, std::optional<int> type,
                                 const std::string& verb, const std::string& shownValue) {
    Target t;
    t.port = port;
    t.name = nameOrId;
    auto what = [&] { return verb + " " + t.name + shownValue + portText(port); };
    if (auto number = parseInt32(nameOrId)) {
        t.id = *number;
        for (const auto& p : catalogue())
            if (p.id == t.id) t.name = p.name;
    } else {
        int id = applet_.parameterIdByName(nameOrId.c_str());
        if (id < 0) refused(what(), id, kind_);
        t.id = id;
    }
    auto descriptions = readDescriptions(applet_.parameterInfo(port));
    if (auto it = descriptions.find(t.id); it != descriptions.end()) t.description = it->second;
    chooseForm(t, type, what());
    return t;
}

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
            if (!index) usage(what, "bad index '" + sel + "'");
            IndexedValue element{0, *index};
            check(applet_.getParameter(t.id, &element, t.port, VEXA_VALUE_INDEXED), what);
            return {std::to_string(element.value), element.value};
        }
        auto first = parseUInt32(sel.substr(0, colon));
        auto count = parseUInt32(sel.substr(colon + 1));
        if (!first || !count || *count == 0 || *count > kMaxFieldCount)
            usage(what, "bad range '" + sel + "' (FIRST:COUNT, COUNT from 1 to " +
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

int32_t Session::integerFromText(const Target& t, const std::string& text, const std::string& what) {
    const Description* d = t.description ? &*t.description : nullptr;
    if (t.form == Form::UInt32) {
        if (auto v = parseUInt32(text)) return static_cast<int32_t>(*v);
    } else if (auto v = parseInt32(text)) {
        return *v;
    }
    if (d)
        for (const auto& e : d->entries)
            if (e.symbol == text || e.text == text) return e.value;
    // symbolic names of every allowed-value table, also where no description exists
    int32_t value = applet_.library().info(kInfoSymbolValue, 0, 0,
                                           const_cast<char*>(text.c_str()), nullptr);
    if (value != -2070) {
        if (!d || d->entries.empty()) return value;
        for (const auto& e : d->entries)
            if (e.value == value) return value;
    }
    if (d && !d->entries.empty()) usage(what, "not one of " + rangeText(d));
    usage(what, "'" + text + "' is not a " +
                    (t.form == Form::UInt32 ? "32-bit unsigned integer" : "32-bit integer") +
                    " or symbolic name");
}

void Session::writeValue(const Target& t, const std::string& text, const std::string& what) {
    auto write = [&](const void* value, int type) {
        check(applet_.setParameter(t.id, value, t.port, type), what);
    };
    // The applet reads a value in its parameter's own form: integers go out sign- or
    // zero-extended to 64 bits in a zeroed buffer, so a wider or narrower read stays
    // inside it and sees the same number.
    ScalarBuffer buffer{};
    switch (t.form) {
    case Form::Int32: {
        buffer.put<int64_t>(integerFromText(t, text, what));
        write(buffer.bytes, t.type);
        return;
    }
    case Form::UInt32: {
        buffer.put<uint64_t>(static_cast<uint32_t>(integerFromText(t, text, what)));
        write(buffer.bytes, t.type);
        return;
    }
    case Form::Int64: {
        auto v = parseInt64(text);
        if (!v) usage(what, "'" + text + "' is not a 64-bit integer");
        buffer.put(*v);
        write(buffer.bytes, t.type);
        return;
    }
    case Form::UInt64: {
        auto v = parseUInt64(text);
        if (!v) usage(what, "'" + text + "' is not a 64-bit unsigned integer");
        buffer.put(*v);
        write(buffer.bytes, t.type);
        return;
    }
    case Form::Double: {
        auto v = parseDouble(text);
        if (!v) usage(what, "'" + text + "' is not a number");
        buffer.put(*v);
        write(buffer.bytes, t.type);
        return;
    }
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
            if (!index) usage(what, "bad index '" + text.substr(0, eq) + "'");
            IndexedValue element{elementFromText(text.substr(eq + 1), what), *index};
            write(&element, VEXA_VALUE_INDEXED);
            return;
        }
        auto colon = text.find(':');
        if (colon == std::string::npos) usage(what, "give INDEX=VALUE or FIRST:V1,V2,...");
        auto first = parseUInt32(text.substr(0, colon));
        if (!first) usage(what, "bad first index in '" + text + "'");
        std::vector<int32_t> values;
        std::string list = text.substr(colon + 1);
        size_t start = 0;
        while (start <= list.size()) {
            size_t comma = std::min(list.find(',', start), list.size());
            if (comma == start) usage(what, "bad value list '" + list + "'");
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

void Session::getCommand(const CommandArgs& args) {
    std::string selector = args.positional.size() > 1 ? args.positional[1] : "";
    Target t = resolve(args.positional[0], args.port, args.type, "get", "");
    // an index names an element of an array parameter, described or not
    if (!selector.empty() && !args.type && !t.description) t.form = Form::Field;
    std::string what = "get " + t.name + (selector.empty() ? "" : "[" + selector + "]") +
                       portText(t.port);
    out_ << readValue(t, selector, what).plain << '\n';
}

void Session::setCommand(const CommandArgs& args) {
    const std::string& value = args.positional[1];
    Target t = resolve(args.positional[0], args.port, args.type, "set", "=" + value);
    writeValue(t, value, "set " + t.name + "=" + value + portText(t.port));
}

void Session::listParameters(const CommandArgs& args) {
    const auto& params = catalogue();
    auto descriptions = readDescriptions(applet_.parameterInfo(args.port));
    std::vector<std::vector<std::string>> rows{{"ID", "NAME", "ACCESS", "VALUE", "RANGE"}};
    std::vector<Json> objects;
    for (const auto& p : params) {
        Target t;
        t.id = p.id;
        t.name = p.name;
        t.port = args.port;
        if (auto it = descriptions.find(p.id); it != descriptions.end()) t.description = it->second;
        chooseForm(t, std::nullopt, "params");
        const Description* d = t.description ? &*t.description : nullptr;
        ValueText value;
        int error = 0;
        if (t.form == Form::Field) {
            value.plain = d ? std::to_string(d->elementCount) + " values" : "array";
        } else if (d && !(d->access & 1)) {
            value.plain = "-";
        } else {
            try {
                value = readValue(t, "", "get " + p.name + portText(args.port));
            } catch (const Failure& f) {
                error = f.code != 0 ? f.code : -1;
                value.plain = "error " + std::to_string(error);
            }
        }
        rows.push_back({std::to_string(p.id), p.name, accessText(d), value.plain,
                        rangeText(d)});
        if (!args.json) continue;
        Json o;
        o["index"] = p.index;
        o["id"] = p.id;
        o["name"] = p.name;
        o["value"] = std::move(value.json);
        if (error) o["error"] = error;
        if (d) {
            o["kind"] = kindName(d->kind);
            o["access"] = d->access;
            o["label"] = d->label;
            o["unit"] = d->unit;
            switch (d->kind) {
            case VEXA_NODE_UINT32:
            case VEXA_NODE_UINT64:
                o["min"] = static_cast<uint64_t>(d->minInt);
                o["max"] = d->maxUInt;
                o["inc"] = d->incInt;
                break;
            case VEXA_NODE_INT32:
            case VEXA_NODE_INT64:
            case VEXA_NODE_INT_FIELD:
                o["min"] = d->minInt;
                o["max"] = d->maxInt;
                if (d->kind == VEXA_NODE_INT_FIELD)
                    o["count"] = d->elementCount;
                else
                    o["inc"] = d->incInt;
                break;
            case VEXA_NODE_DOUBLE:
                o["min"] = d->minDouble;
                o["max"] = d->maxDouble;
                o["inc"] = d->incDouble;
                break;
            case VEXA_NODE_ENUM: {
                Json& entries = o["entries"] = Json::array();
                for (const auto& e : d->entries) {
                    Json entry;
                    entry["symbol"] = e.symbol;
                    entry["value"] = e.value;
                    entry["text"] = e.text;
                    entries.push_back(std::move(entry));
                }
                break;
            }
            default:
                break;
            }
        }
        objects.push_back(std::move(o));
    }
    if (!args.json) {
        printTable(out_, rows);
        return;
    }
    // One parameter a line, characters beyond ASCII (the micro sign of units) escaped;
    // the library writes a double that is not finite (a frequency of no period) as null.
    out_ << '[';
    for (size_t i = 0; i < objects.size(); ++i)
        out_ << (i ? ",\n " : "\n ") << objects[i].dump(-1, ' ', true);
    out_ << "\n]\n";
}

void Session::xmlCommand(const CommandArgs& args) {
    std::string what = "xml" + portText(args.port);
    unsigned length = 0;
    check(applet_.parameterInfoXml(args.port, nullptr, &length), what);
    if (length == 0 || length > kMaxXmlLength) failed(what, "the applet gave no document size");
    std::string text(length, '\0');
    unsigned size = length;
    check(applet_.parameterInfoXml(args.port, text.data(), &size), what);
    text.resize(strnlen(text.data(), length));
    if (args.outputFile.empty()) {
        out_ << text;
        if (!text.empty() && text.back() != '\n') out_ << '\n';
        return;
    }
    // every write and the close are checked, so a full disk is a failure too
    auto cannotWrite = [&](int error) {
        failed(what, "cannot write " + args.outputFile + ": " + std::strerror(error));
    };
    std::FILE* file = std::fopen(args.outputFile.c_str(), "wb");
    if (!file) cannotWrite(errno);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int writeError = errno;
    if (std::fclose(file) != 0 && written) cannotWrite(errno);
    if (!written) cannotWrite(writeError);
}

void Session::saveCommand(const CommandArgs& args, bool save) {
    const std::string& file = args.positional[0];
    std::string what = (save ? "save " : "load ") + file;
    const int result = save ? applet_.saveConfig(file.c_str()) : applet_.loadConfig(file.c_str());
    // the applet takes a configuration file only by a name that holds ".mcf"
    if (result < 0 && file.find(kConfigFileType) == std::string::npos)
        refused(what, result, kind_,
                std::string("the file name must hold \"") + kConfigFileType + "\"");
    check(result, what);
}

void Session::infoCommand() {
    const AppletLibrary& lib = applet_.library();
    std::vector<std::vector<std::string>> rows;
    auto text = [&](const char* key, int query) { rows.push_back({key, lib.infoText(query)}); };
    auto number = [&](const char* key, int query) {
        rows.push_back({key, std::to_string(lib.infoResult(query))});
    };
    auto block = [&](const char* key, int query) {
        int32_t size = 0;
        const void* address = nullptr;
        int result = lib.info(query, 0, 0, &size, &address);
        rows.push_back(
            {key, result == 0 ? std::to_string(size) + " bytes" : describeError(result, kind_)});
    };
    text("name", 0x1050);
    text("version", 0x1060);
    text("build", 0x1070);
    text("description", 0x1000);
    text("category", 0x1010);
    text("class", 0x1020);
    number("ports", 0x0700);
    number("board model code", 0x0880);
    number("rgb", 0x0350);
    number("area scan", 0x0B00);
    number("camera link medium", 0x0C00);
    number("camera link full", 0x0D00);
    text("design id", 0x0413);
    text("design multi-data id", 0x0414);
    block("design size", 0x0412);
    block("icon size", 0x0411);
    int ports = lib.infoResult(0x0700);
    for (int port = 0; port >= 0 && port < ports && port < 16; ++port)
        rows.push_back({"port " + std::to_string(port) + " number",
                        std::to_string(lib.infoResult(0x1260, static_cast<uint32_t>(port)))});
    for (auto& row : rows) row[0] += ":";
    printTable(out_, rows);
}

void Session::eventsCommand() {
    std::vector<std::vector<std::string>> rows{{"MASK", "NAME"}};
    for (int bit = 0; bit < 64; ++bit) {
        uint64_t mask = uint64_t{1} << bit;
        const char* name = applet_.eventName(mask);
        if (!name) continue;
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%016llx", static_cast<unsigned long long>(mask));
        rows.push_back({hex, latin1ToUtf8(name)});
    }
    if (rows.size() == 1)
        out_ << "no events\n";
    else
        printTable(out_, rows);
}

}  // namespace grabctl
