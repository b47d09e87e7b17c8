/*
 * Turns one slot's parameter tree into XML text by walking the nodes depth first and appending to
 * a single string. A parameter that gets written is also filed under a category in a second,
 * smaller tree. That second tree is written after the walk, because its feature lists are complete
 * only then. Registers, features and categories refer to one another by name, so the same name
 * text has to be produced wherever one of them is mentioned. The free function at the end wraps a
 * temporary builder in a C-style call with a caller's buffer and numeric results.
 */
#include "ParameterInfoBuilderXML.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr const char* kGenApiNamespace = "http://www.genicam.org/GenApi/Version_1_0";
constexpr const char* kSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
// Compared byte for byte with the description of a parameter's parent; a match keeps the parameter
// out of the document.
constexpr const char* kDirectRegisterCategory = "Direct Register Access";
// Room reserved for a document up front, so that it is seldom copied while it grows.
constexpr std::size_t kDocumentRoom = std::size_t{1} << 18;

void appendInt(std::string& out, int64_t value) {
    // The longest int64_t, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room and its error code needs no check. to_chars writes no terminating zero, hence
    // the append up to res.ptr.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

// General form with 12 significant digits, as printf's "%.12g" in the C locale.
void appendDouble(std::string& out, double value) {
    // At 12 digits the longest result, with sign, point and a three-digit exponent, stays below 20
    // characters. For example 0.5 gives 0.5 and 1234567890123 gives 1.23456789012e+12.
    char buf[48];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 12);
    out.append(buf, res.ptr);
}

// Building a string_view from a null char pointer is undefined behaviour, so null becomes an empty
// view here.
std::string_view textOf(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// Appends the text with XML's special characters escaped, Latin-1 bytes as UTF-8 and the
// C0 control characters other than tab, line feed and carriage return left out.
void appendEscaped(std::string& out, std::string_view text) {
    std::size_t plain = 0;  // a run of bytes that need nothing goes in one append
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool special = c == '"' || c == '&' || c == '\'' || c == '<' || c == '>' ||
                             c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r');
        if (!special) continue;
        // Flushes the ordinary bytes before the special one. The next run then starts behind it,
        // so a byte that gets no replacement below simply vanishes.
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            // Two bytes cover the whole range 0x80 to 0xFF. For 0xE9 the upper two bits give 0xC0
            // | 3 = 0xC3 and the lower six give 0x80 | 0x29 = 0xA9.
            if (c >= 0x80) { // Latin-1 to UTF-8
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
            // XML 1.0 cannot carry the other C0 control characters
        }
    }
    // The last run has no special byte behind it to trigger the flush in the loop; a text without
    // special bytes is copied here in one piece.
    out.append(text.data() + plain, text.size() - plain);
}

} // namespace

// Keeps the table pointer without copying the tree, so the table has to outlive the builder.
ParameterInfoBuilderXML::ParameterInfoBuilderXML(const ParameterInfoTable* table,
                                                 std::string modelName, int slot)
    : table_(table), modelName_(std::move(modelName)), slot_(slot) {
    // writeCategory recognises the top category by this name, and buildDocument clears the root's
    // lists but leaves the name in place.
    root_.name = "Root";
}

std::string ParameterInfoBuilderXML::escapeXmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

// Bytes outside the allowed set are dropped, not replaced, so different texts can end up equal:
// "Image Size" and "ImageSize" both give ImageSize. The position test looks at the input, so
// "9Gain_1" loses its 9 and keeps the 1.
std::string ParameterInfoBuilderXML::makeXmlName(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool tail = (c >= '0' && c <= '9') || c == '_';
        if (letter || (tail && i > 0)) out += c;
    }
    return out;
}

std::string ParameterInfoBuilderXML::buildDocument() {
    // A former call moved the string away and left the category tree filled. Resetting both keeps
    // a second call from listing the features twice.
    out_.clear();
    out_.reserve(kDocumentRoom);
    root_.children.clear();
    root_.features.clear();
    out_ += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n\n";
    writeDescriptionHeader();
    // A null table or an empty slot gives a null node, and the walk then writes nothing. The
    // result is still a complete document with an empty root category.
    writeParameterNodes(table_ ? table_->getRoot(slot_) : nullptr, nullptr);
    // Has to follow the node walk, which fills root_ through addFeatureToCategory.
    writeCategory(root_);
    out_ += "<Port Name=\"DevicePort\"></Port>\n";
    out_ += "</RegisterDescription>\n";
    return std::move(out_);
}

void ParameterInfoBuilderXML::writeDescriptionHeader() {
    out_ += "<RegisterDescription\n";
    out_ += "ModelName=\"" + escapeXmlText(modelName_) + "\"\n";
    out_ += "VendorName=\"Korvanne\"\n"
            "StandardNameSpace=\"None\"\n"
            "SchemaMajorVersion=\"1\"\n"
            "SchemaMinorVersion=\"0\"\n"
            "SchemaSubMinorVersion=\"1\"\n"
            "MajorVersion=\"1\"\n"
            "MinorVersion=\"0\"\n"
            "SubMinorVersion=\"0\"\n"
            "ProductGuid=\"0\"\n"
            "VersionGuid=\"0\"\n";
    out_ += std::string("xmlns=\"") + kGenApiNamespace + "\"\n";
    out_ += std::string("xmlns:xsi=\"") + kSchemaInstanceNamespace + "\"\n";
    out_ += std::string("xsi:schemaLocation=\"") + kGenApiNamespace +
            " GenApiSchema_Version_1_0.xsd\">\n";
}

// Categories produce no output themselves; they are passed down as the parent of their children.
// The loop follows the chain of top-level nodes. The table leaves next null on nodes that have a
// parent, so a recursive call for a child handles that one node and, for a category, what lies
// below it.
void ParameterInfoBuilderXML::writeParameterNodes(const ParameterInfoNode* node,
                                                  const ParameterInfoNode* parent) {
    for (; node; node = node->next) {
        if (node->kind == PARAMINFO_CATEGORY) {
            for (int32_t i = 0; i < node->value.category.childCount; ++i)
                writeParameterNodes(node->value.category.children[i], node);
        } else {
            writeParameterNode(node, parent);
        }
    }
}

// A kind without a writer returns before the feature is registered, as the hidden nodes do, so the
// category lists do not gain an entry for a node that was not written.
void ParameterInfoBuilderXML::writeParameterNode(const ParameterInfoNode* node,
                                                 const ParameterInfoNode* parent) {
    if (node->visible == 0) return;
    if (parent && textOf(parent->description) == kDirectRegisterCategory) return;
    switch (node->kind) {
    case PARAMINFO_UINT32:
        // The maximum is read through the table's atomic accessor because it may be rewritten
        // while this runs. Widening to int64_t keeps a uint32 limit such as 4294967295 positive.
        writeIntegerFeature(node, node->value.u32.min, ParameterInfoTable::uint32Maximum(node),
                            node->value.u32.inc);
        break;
    case PARAMINFO_INT32:
        writeIntegerFeature(node, node->value.i32.min,
                            ParameterInfoTable::int32Maximum(node),
                            node->value.i32.inc);
        break;
    case PARAMINFO_ENUM: writeEnumerationFeature(node); break;
    case PARAMINFO_STRING: writeStringFeature(node); break;
    case PARAMINFO_DOUBLE:
        writeFloatFeature(node, node->value.dbl.min, ParameterInfoTable::doubleMaximum(node));
        break;
    default: return;
    }
    addFeatureToCategory(parent ? parent->description : nullptr, node->name);
    out_ += "\n\r";
}

// Writes the elements shared by the register kinds, so the caller must have opened the register
// element and must close it. An id of 0 means there is no address to write.
void ParameterInfoBuilderXML::writeRegisterBody(const ParameterInfoNode* node, int length) {
    if (node->id != 0) {
        out_ += "<Address>";
        appendInt(out_, node->id);
        out_ += "</Address>\n";
    }
    out_ += "<Length>";
    appendInt(out_, length);
    out_ += "</Length>\n";
    // Loaded once, so that both bits come from the same value even if another thread changes the
    // mode. PARAMINFO_READ_WRITE, 7, has both bits set and gives RW; PARAMINFO_READ_ONLY, 1, gives
    // RO. The extra bit, 4, has no influence.
    const int32_t mode = ParameterInfoTable::accessMode(node);
    const bool r = (mode & PARAMINFO_ACCESS_READ) != 0;
    const bool w = (mode & PARAMINFO_ACCESS_WRITE) != 0;
    out_ += "<AccessMode>";
    out_ += r && w ? "RW" : r ? "RO" : w ? "WO" : "";
    out_ += "</AccessMode>\n";
    out_ += "<pPort>DevicePort</pPort>\n";
}

void ParameterInfoBuilderXML::writeDescription(const ParameterInfoNode* node) {
    if (!node->description || !*node->description) return;
    out_ += "<Description>";
    appendEscaped(out_, node->description);
    out_ += "</Description>\n";
}

// Splits the parameter in two: a register named with the suffix _Reg that holds address and
// access, and the feature itself, which carries the limits and points to the register through
// pValue. Both names come from the same escaped text so that the reference matches.
void ParameterInfoBuilderXML::writeIntegerFeature(const ParameterInfoNode* node, int64_t min,
                                                  int64_t max, int64_t inc) {
    const std::string n = escapeXmlText(textOf(node->name));
    out_ += "<IntReg Name=\"" + n + "_Reg\">\n";
    writeRegisterBody(node, 4);
    out_ += "<Sign>Signed</Sign>\n<Endianess>LittleEndian</Endianess>\n</IntReg>\n";
    out_ += "<Integer Name='" + n + "'>\n";
    writeDescription(node);
    out_ += "<pValue>" + n + "_Reg</pValue>\n";
    out_ += "<Min>";
    appendInt(out_, min);
    out_ += "</Min>\n<Max>";
    appendInt(out_, max);
    out_ += "</Max>\n";
    // An increment of 0 is treated as not given and the element is left out.
    if (inc != 0) {
        out_ += "<Inc>";
        appendInt(out_, inc);
        out_ += "</Inc>\n";
    }
    out_ += "</Integer>";
}

// Same split into register and feature as for integers, but with an 8-byte register and no
// increment.
void ParameterInfoBuilderXML::writeFloatFeature(const ParameterInfoNode* node, double min,
                                                double max) {
    const std::string n = escapeXmlText(textOf(node->name));
    out_ += "<FloatReg Name=\"" + n + "_Reg\">\n";
    writeRegisterBody(node, 8);
    out_ += "<Endianess>LittleEndian</Endianess>\n</FloatReg>\n";
    out_ += "<Float Name=\"" + n + "\">\n";
    writeDescription(node);
    out_ += "<pValue>" + n + "_Reg</pValue>\n";
    out_ += "<Min>";
    appendDouble(out_, min);
    out_ += "</Min>\n<Max>";
    appendDouble(out_, max);
    out_ += "</Max>\n</Float>";
}

// The register is itself the feature here: it bears the plain name without _Reg, and no pValue
// link is needed.
void ParameterInfoBuilderXML::writeStringFeature(const ParameterInfoNode* node) {
    const std::string n = escapeXmlText(textOf(node->name));
    out_ += "<StringReg Name=\"" + n + "\">\n";
    writeDescription(node);
    writeRegisterBody(node, 4096);
    out_ += "</StringReg>";
}

void ParameterInfoBuilderXML::writeEnumerationFeature(const ParameterInfoNode* node) {
    const auto& e = node->value.enumeration;
    // Ascending by value; of several entries with one value the last one counts.
    std::vector<std::pair<int32_t, const char*>> entries;
    // The guard keeps a negative count from turning into a huge size.
    entries.reserve(static_cast<std::size_t>(e.count > 0 ? e.count : 0));
    for (int32_t i = 0; i < e.count; ++i)
        if (e.descriptions[i]) entries.emplace_back(e.values[i], e.descriptions[i]);
    // Stability matters: entries with equal values stay in index order, so the compaction below
    // can let the later one win.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t kept = 0;
    // Compacts in place; kept does not pass i, so no unread entry is overwritten. Entries 2=A,
    // 0=B, 2=C sort to 0=B, 2=A, 2=C and shrink to 0=B, 2=C.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (kept > 0 && entries[kept - 1].first == entries[i].first) entries[kept - 1] = entries[i];
        else entries[kept++] = entries[i];
    }
    entries.resize(kept);

    const std::string n = escapeXmlText(textOf(node->name));
    out_ += "<Enumeration Name='" + n + "'>\n";
    writeDescription(node);
    for (const auto& [value, symbol] : entries) {
        out_ += "<EnumEntry Name=\"";
        appendEscaped(out_, symbol);
        out_ += "\">\n<Value>";
        appendInt(out_, value);
        out_ += "</Value>\n</EnumEntry>\n";
    }
    out_ += "<pValue>" + n + "_Reg</pValue>\n";
    out_ += "</Enumeration>\n\n";
    out_ += "<IntReg Name=\"" + n + "_Reg\">\n";
    writeRegisterBody(node, 4);
    out_ += "<Sign>Unsigned</Sign>\n<Endianess>LittleEndian</Endianess>\n</IntReg>";
}

// Files a feature under a category directly below the root, however deep the category lies in the
// parameter tree. The category is created with its first feature, so one without written
// parameters does not appear. Descriptions that reduce to the same XML name share a category, and
// a null or empty description files the feature under the root itself.
void ParameterInfoBuilderXML::addFeatureToCategory(const char* categoryName,
                                                   const char* featureName) {
    XmlCategory* category = &root_;
    if (categoryName && *categoryName) {
        const std::string name = makeXmlName(categoryName);
        category = nullptr;
        for (XmlCategory& child : root_.children)
            if (child.name == name) {
                category = &child;
                break;
            }
        if (!category) {
            root_.children.push_back(XmlCategory{name, {}, {}});
            // Taken after push_back, which may move the existing children to new storage.
            category = &root_.children.back();
        }
    }
    // The second pass removes a digit or underscore that the first one brought to the front: "_1A"
    // becomes "1A" and then "A".
    category->features.push_back(makeXmlName(makeXmlName(textOf(featureName))));
}

void ParameterInfoBuilderXML::writeCategory(const XmlCategory& category) {
    out_ += "<Category Name='" + category.name + "' ";
    if (category.name == "Root") out_ += "NameSpace='Standard'";
    out_ += " >\n";
    for (const XmlCategory& child : category.children)
        out_ += "<pFeature>" + child.name + "</pFeature>\n";
    for (const std::string& feature : category.features)
        out_ += "<pFeature>" + feature + "</pFeature>\n";
    out_ += "</Category>\n";
    // Subcategories follow their parent's closing tag as siblings; the pFeature entries above are
    // what links them.
    for (const XmlCategory& child : category.children) writeCategory(child);
}

int copyParameterInfoXML(const ParameterInfoTable* table, std::string_view modelName, int port,
                         char* buffer, unsigned* length) {
    // These checks come before the rendering, so a call that cannot succeed costs no work.
    if (!length || (buffer && *length == 0)) return -500;
    // getRoot also answers null for a port out of range, so that case gives -2075 too.
    if (!table || !table->getRoot(port)) return -2075;
    const std::string text =
        ParameterInfoBuilderXML(table, std::string(modelName), port).buildDocument();
    // Ensures that the size plus its terminating zero fits the unsigned result.
    if (text.size() + 1 > std::numeric_limits<unsigned>::max()) return -500;
    if (buffer) {
        // The size must be strictly below the buffer length to leave room for the zero: a text of
        // 10 bytes needs a length of at least 11, and 11 is what is reported back.
        if (text.size() >= *length) return -500;
        std::memcpy(buffer, text.data(), text.size());
        // Clears the whole rest of the buffer, which also supplies the terminating zero.
        std::memset(buffer + text.size(), 0, *length - text.size());
    }
    *length = static_cast<unsigned>(text.size() + 1);
    return 0;
}
