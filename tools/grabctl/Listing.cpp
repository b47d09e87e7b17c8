// Listings: the parameters with their values and ranges, the information queries and the
// event names, as tables or as a JSON document.
#include <algorithm>
#include <cstdio>

#include "SessionParts.h"
#include "Text.h"

namespace grabctl {

namespace {

// Information query answered with the number of ports; infoCommand shows the answer and also uses
// it to bound its loop over the ports.
constexpr int kInfoPorts = 0x0700;

// Counts characters instead of bytes, by skipping the UTF-8 continuation bytes (10xxxxxx). The
// unit "µs" takes three bytes but counts as 2; with size() its column would be padded one blank
// short.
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
        // Rows may differ in length, so the widths grow to the longest row seen.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], displayWidth(row[c]));
    }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // The subtraction cannot wrap below zero, since widths[c] is the maximum over this
            // column. A cell of 2 characters in a column of width 6 gets 6 blanks: 4 to fill the
            // column and 2 to separate.
            if (c + 1 < row.size()) line += std::string(widths[c] - displayWidth(row[c]) + 2, ' ');
        }
        out << line << '\n';
    }
}

}  // namespace

// Reads each parameter in turn and keeps going when one of them fails, so a single refusal costs
// one cell and not the listing. Table rows are collected in both modes; the JSON objects only with
// --json.
void Session::listParameters(const CommandArgs& args) {
    const auto& params = catalogue();
    const auto descriptions = this->descriptions(args.port);
    std::vector<std::vector<std::string>> rows{{"ID", "NAME", "ACCESS", "VALUE", "RANGE"}};
    std::vector<Json> objects;
    // Taken by copy, because the id may be replaced below for this port while the cached catalogue
    // has to keep what the applet gave.
    for (Parameter p : params) {
        // A negative id is no usable id. The port's description tree may still hold the parameter
        // under its name, but describedId accepts only names with the direct prefix; otherwise the
        // negative id stays and is listed.
        if (p.id < 0)
            if (auto id = describedId(descriptions, p.name)) p.id = *id;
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
            // Arrays are not read here; the cell tells only how many elements there are, or
            // "array" when no description gives the count.
            value.plain = d ? std::to_string(d->elementCount) + " values" : "array";
        } else if (d && !(d->access & 1)) {
            // Bit 0 of the access bits stands for reading. Without it the applet is not asked, so
            // a write-only parameter shows "-" and not an error. A parameter without a description
            // does not come here: its value is tried.
            value.plain = "-";
        } else {
            try {
                value = readValue(t, "", "get " + p.name + portText(args.port));
            } catch (const Failure& f) {
                // A failure raised by grabctl itself carries code 0. It becomes -1 here, because
                // error == 0 means success below and the JSON object would then lack its "error"
                // member.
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
        // Moving is fine at this point, as the table row took its text from value.plain.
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
                // The minimum is stored signed even for the unsigned kinds. The cast gives the
                // bits back their unsigned meaning, so a stored -1 is written as
                // 18446744073709551615.
                o["min"] = static_cast<uint64_t>(d->minInt);
                o["max"] = d->maxUInt;
                o["inc"] = d->incInt;
                break;
            case VEXA_NODE_INT32:
            case VEXA_NODE_INT64:
            case VEXA_NODE_INT_FIELD:
                o["min"] = d->minInt;
                o["max"] = d->maxInt;
                // An array gives its element count where a single integer gives its step.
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
    // The separator goes before each object, so no comma is left at the end. Without parameters
    // the document is "[", a line break and "]", which is still valid JSON.
    for (size_t i = 0; i < objects.size(); ++i)
        out_ << (i ? ",\n " : "\n ") << objects[i].dump(-1, ' ', true);
    out_ << "\n]\n";
}

// Collects all rows first and prints them at the end, so that the columns fit. The three helpers
// differ in how they show a refusal: block puts it in words, number prints the negative code as it
// is, and text shows whatever infoText returns.
void Session::infoCommand() {
    const AppletLibrary& lib = applet_.library();
    std::vector<std::vector<std::string>> rows;
    auto text = [&](const char* key, int query) { rows.push_back({key, lib.infoText(query)}); };
    auto number = [&](const char* key, int query) {
        rows.push_back({key, std::to_string(lib.infoResult(query))});
    };
    // Only the size of the block is shown; the address is requested along with it but its contents
    // are not read.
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
    number("ports", kInfoPorts);
    number("board model code", 0x0880);
    number("rgb", 0x0350);
    number("area scan", 0x0B00);
    number("camera link medium", 0x0C00);
    number("camera link full", 0x0D00);
    text("design id", 0x0413);
    text("design multi-data id", 0x0414);
    block("design size", 0x0412);
    block("icon size", 0x0411);
    // A negative answer is a refusal and gives no port rows. At most 16 ports are listed, so an
    // answer of 20 ends with port 15.
    int ports = lib.infoResult(kInfoPorts);
    for (int port = 0; port >= 0 && port < ports && port < 16; ++port)
        rows.push_back({"port " + std::to_string(port) + " number",
                        std::to_string(lib.infoResult(0x1260, static_cast<uint32_t>(port)))});
    // The colons are added before printing, so they count in the width of the first column.
    for (auto& row : rows) row[0] += ":";
    printTable(out_, rows);
}

// Event names are found by asking for each of the 64 single-bit masks; a null answer means that no
// event has this bit.
void Session::eventsCommand() {
    std::vector<std::vector<std::string>> rows{{"MASK", "NAME"}};
    for (int bit = 0; bit < 64; ++bit) {
        // The shift is done in 64 bits, since shifting a plain int would be undefined for the
        // upper bits.
        uint64_t mask = uint64_t{1} << bit;
        const char* name = applet_.eventName(mask);
        if (!name) continue;
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%016llx", static_cast<unsigned long long>(mask));
        rows.push_back({hex, latin1ToUtf8(name)});
    }
    // The heading is a row as well, so one row means that nothing was found.
    if (rows.size() == 1)
        out_ << "no events\n";
    else
        printTable(out_, rows);
}

}  // namespace grabctl
