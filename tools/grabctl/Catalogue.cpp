/*
 * Flattens the applet's tree of parameter nodes into a map from parameter id to Description, and
 * turns a Description into the short texts shown for its kind, range and access. readDescriptions
 * goes along the top-level groups, walk descends into each, and describe copies a leaf's texts and
 * limits into owned values, so the result does not depend on the applet's memory. The tree comes
 * from the library, so the walk guards against null links, cycles, excessive depth and implausible
 * counts. rangeText must read the same fields that describe fills for a kind.
 */
#include "Catalogue.h"

#include <set>

#include "Text.h"
#include "Values.h"

namespace grabctl {

namespace {

// Bounds on child counts, enum counts and nesting, so that a damaged node cannot start a huge loop
// or exhaust the stack.
constexpr int kMaxChildren = 1 << 20;
constexpr int kMaxDepth = 64;

// The applet's own texts are Latin-1; they are kept as UTF-8.
std::string text(const char* s) { return s ? latin1ToUtf8(s) : ""; }

Description describe(const HostParameterInfoNode& node) {
    Description d;
    d.name = text(node.name);
    d.kind = node.kind;
    d.access = node.accessMode;
    d.label = text(node.description);
    d.unit = text(node.unit);
    // The node's value is read through the member that matches its kind. Kinds without limits,
    // such as strings, fall to the default and keep the Description's initial values.
    switch (node.kind) {
    case VEXA_NODE_UINT32:
        d.minInt = node.value.u32.min;
        d.maxInt = node.value.u32.max;
        d.maxUInt = node.value.u32.max;
        d.incInt = node.value.u32.inc;
        break;
    case VEXA_NODE_INT32:
        d.minInt = node.value.i32.min;
        d.maxInt = node.value.i32.max;
        d.incInt = node.value.i32.inc;
        break;
    case VEXA_NODE_UINT64:
        // The unsigned minimum is stored in the signed field bit for bit, and rangeText casts it
        // back: 2^63 is held as a negative number but printed as 9223372036854775808. The maximum
        // has an unsigned field of its own.
        d.minInt = static_cast<int64_t>(node.value.u64.min);
        d.maxUInt = node.value.u64.max;
        d.incInt = static_cast<int64_t>(node.value.u64.inc);
        break;
    case VEXA_NODE_INT64:
        d.minInt = node.value.i64.min;
        d.maxInt = node.value.i64.max;
        d.incInt = node.value.i64.inc;
        break;
    case VEXA_NODE_DOUBLE:
        d.minDouble = node.value.dbl.min;
        d.maxDouble = node.value.dbl.max;
        d.incDouble = node.value.dbl.inc;
        break;
    case VEXA_NODE_INT_FIELD:
        d.minInt = node.value.intField.min;
        d.maxInt = node.value.intField.max;
        d.elementCount = node.value.intField.count;
        break;
    case VEXA_NODE_ENUM: {
        const auto& e = node.value.enumeration;
        if (e.count > 0 && e.count < kMaxChildren) {
            for (int i = 0; i < e.count; ++i) {
                EnumEntry entry;
                // The three arrays are parallel and each may be absent; an entry then keeps its
                // initial value for that part.
                if (e.names) entry.text = text(e.names[i]);
                if (e.values) entry.value = e.values[i];
                if (e.descriptions) entry.symbol = text(e.descriptions[i]);
                d.entries.push_back(std::move(entry));
            }
        }
        break;
    }
    default:
        break;
    }
    return d;
}

void walk(const HostParameterInfoNode* node, int depth,
          std::set<const HostParameterInfoNode*>& seen, std::map<int, Description>& out) {
    // A node is marked as seen on its first visit, so one reached again through a cycle or a
    // second parent is skipped. The depth test comes first, so a node refused as too deep can
    // still be read later by a shorter path.
    if (!node || depth > kMaxDepth || !seen.insert(node).second) return;
    if (node->kind != VEXA_NODE_GROUP) {
        // emplace leaves an existing entry alone, so when two nodes share an id the first one
        // reached wins.
        out.emplace(node->id, describe(*node));
        return;
    }
    const auto& group = node->value.category;
    if (!group.children || group.childCount <= 0 || group.childCount > kMaxChildren) return;
    for (int i = 0; i < group.childCount; ++i) walk(group.children[i], depth + 1, seen, out);
}

std::string withUnit(std::string range, const std::string& unit) {
    if (!unit.empty()) range += " " + unit;
    return range;
}

}  // namespace

std::map<int, Description> readDescriptions(const HostParameterInfoNode* root) {
    std::map<int, Description> out;
    // Shared by both loops and all walks. In a circular list the forward loop stops on returning
    // to the root, and the backward loop then ends at once because its first node is already seen.
    std::set<const HostParameterInfoNode*> seen;
    // the root is one top-level group; the others hang off it in both directions
    for (auto* n = root; n && !seen.count(n); n = n->next) walk(n, 0, seen, out);
    if (root)
        for (auto* n = root->previous; n && !seen.count(n); n = n->previous) walk(n, 0, seen, out);
    return out;
}

const char* kindName(int kind) {
    switch (kind) {
    case VEXA_NODE_UINT32: return "uint32";
    case VEXA_NODE_INT32: return "int32";
    case VEXA_NODE_UINT64: return "uint64";
    case VEXA_NODE_INT64: return "int64";
    case VEXA_NODE_DOUBLE: return "double";
    case VEXA_NODE_ENUM: return "enum";
    case VEXA_NODE_STRING: return "string";
    case VEXA_NODE_INT_FIELD: return "int array";
    default: return "unknown";
    }
}

std::string rangeText(const Description* d) {
    if (!d) return "-";
    // A step of 1 or less is left out, as it adds nothing to a whole-number range.
    auto step = [](int64_t inc) { return inc > 1 ? " step " + std::to_string(inc) : std::string(); };
    switch (d->kind) {
    case VEXA_NODE_UINT32:
    case VEXA_NODE_UINT64:
        // With limits 0 and 4095, a step of 4 and the unit "us", this gives "0..4095 step 4 us".
        return withUnit(std::to_string(static_cast<uint64_t>(d->minInt)) + ".." +
                            std::to_string(d->maxUInt) + step(d->incInt),
                        d->unit);
    case VEXA_NODE_INT32:
    case VEXA_NODE_INT64:
        return withUnit(std::to_string(d->minInt) + ".." + std::to_string(d->maxInt) +
                            step(d->incInt),
                        d->unit);
    case VEXA_NODE_DOUBLE: {
        std::string r = formatDouble(d->minDouble) + ".." + formatDouble(d->maxDouble);
        if (d->incDouble > 0) r += " step " + formatDouble(d->incDouble);
        return withUnit(r, d->unit);
    }
    case VEXA_NODE_INT_FIELD:
        // The element count comes first and the limits hold for each element: 16 elements from 0
        // to 255 give "16 x 0..255".
        return std::to_string(d->elementCount) + " x " + std::to_string(d->minInt) + ".." +
               std::to_string(d->maxInt);
    case VEXA_NODE_ENUM: {
        std::string r;
        for (const auto& e : d->entries) {
            if (!r.empty()) r += ", ";
            // The symbol is preferred and the entry's text stands in when there is none, so
            // entries read like "Off=0, On=1".
            r += (e.symbol.empty() ? e.text : e.symbol) + "=" + std::to_string(e.value);
        }
        return r.empty() ? "-" : r;
    }
    case VEXA_NODE_STRING: return withUnit("text", d->unit);
    default: return "-";
    }
}

std::string accessText(const Description* d) {
    if (!d) return "-";
    // Bit 0 is read and bit 1 is write: 3 gives "rw", 1 "ro" and 2 "wo". Other bits are ignored,
    // so 4 alone gives "-".
    bool read = d->access & 1, write = d->access & 2;
    return read && write ? "rw" : read ? "ro" : write ? "wo" : "-";
}

}  // namespace grabctl
