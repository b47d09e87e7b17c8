/*
 * Builds the host's linked node tree from a Design, with group nodes first and parameter nodes
 * after them. While nodes are being made, the children of each group gather in temporary lists; a
 * later pass moves the finished lists into the object and writes the child arrays and positions.
 * Nodes hold raw pointers to texts, arrays and other nodes, which live in deques that only grow at
 * the end. Such growth never moves existing elements, so the pointers stay valid as long as the
 * ParameterTree does.
 */
#include "ParameterTree.h"

#include <algorithm>

namespace vexa::sim {
namespace {

// A limit of the parameter's own type, seen as the node's type.
int64_t asSigned(const DesignParam& p, const Limit& l) {
    // The cast drops the fraction towards zero, so a limit of -2.7 becomes -2.
    if (p.type == ValueType::Double) return static_cast<int64_t>(l.d);
    return l.s;
}
uint64_t asUnsigned(const DesignParam& p, const Limit& l) {
    // Converting a negative double to an unsigned type is undefined, so values at or below zero
    // become 0 first; -3.5 gives 0 and 7.9 gives 7.
    if (p.type == ValueType::Double) return l.d <= 0 ? 0 : static_cast<uint64_t>(l.d);
    return l.u;
}
double asDouble(const DesignParam& p, const Limit& l) {
    if (p.type == ValueType::Double) return l.d;
    if (p.isSigned()) return static_cast<double>(l.s);
    return static_cast<double>(l.u);
}

int32_t accessMode(Access a) {
    switch (a) {
    case Access::ReadWrite: return 7;
    case Access::ReadOnly: return 1;
    case Access::WriteOnly: return 6;
    }
    // Reached only by a value outside the enumerators, which is treated like ReadWrite.
    return 7;
}

// Flattens a group path into one name: "a/b" becomes "a_b".
std::string groupName(const std::string& path) {
    std::string n = path;
    std::replace(n.begin(), n.end(), '/', '_');
    return n;
}

} // namespace

char* ParameterTree::keep(const std::string& text) {
    // Each call stores its own copy. Short strings hold their characters inside the string object,
    // so the returned pointer relies on the deque leaving its elements in place.
    texts_.push_back(text);
    return texts_.back().data();
}

HostParameterInfoNode* ParameterTree::newNode() {
    nodes_.emplace_back();
    HostParameterInfoNode* n = &nodes_.back();
    *n = HostParameterInfoNode{};
    return n;
}

void ParameterTree::fillParameter(HostParameterInfoNode* n, const DesignParam& p) {
    n->kind = p.kind;
    n->description = keep(p.desc);
    n->name = keep(p.name);
    n->accessMode = accessMode(p.access);
    n->attribute = 1;
    n->visible = 1;
    n->id = p.id;
    n->unit = p.hasUnit ? keep(p.unit) : nullptr;
    // The kind selects which value part is written, while the parameter's type selects which limit
    // field is read. A Double parameter can therefore fill an integer node.
    switch (p.kind) {
    case VEXA_NODE_UINT32:
        n->value.u32 = {static_cast<uint32_t>(asUnsigned(p, p.min)),
                        static_cast<uint32_t>(asUnsigned(p, p.max)),
                        static_cast<uint32_t>(asUnsigned(p, p.inc))};
        break;
    case VEXA_NODE_INT32:
        n->value.i32 = {static_cast<int32_t>(asSigned(p, p.min)),
                        static_cast<int32_t>(asSigned(p, p.max)),
                        static_cast<int32_t>(asSigned(p, p.inc))};
        break;
    case VEXA_NODE_UINT64:
        n->value.u64 = {asUnsigned(p, p.min), asUnsigned(p, p.max), asUnsigned(p, p.inc)};
        break;
    case VEXA_NODE_INT64:
        n->value.i64 = {asSigned(p, p.min), asSigned(p, p.max), asSigned(p, p.inc)};
        break;
    case VEXA_NODE_DOUBLE:
        n->value.dbl = {asDouble(p, p.min), asDouble(p, p.max), asDouble(p, p.inc)};
        break;
    case VEXA_NODE_STRING:
        n->value.string.initial = keep(p.initText);
        break;
    case VEXA_NODE_ENUM: {
        // Adding the second array to the same deque leaves the reference to the first one valid.
        auto& names = textArrays_.emplace_back();
        auto& symbols = textArrays_.emplace_back();
        auto& values = valueArrays_.emplace_back();
        for (const auto& e : p.entries) {
            names.push_back(keep(e.name));
            symbols.push_back(keep(e.name));
            values.push_back(e.value);
        }
        // The data pointers are taken only after the loop, because push_back may reallocate the
        // vectors. An enum without entries gets count 0 and null arrays.
        n->value.enumeration.count = static_cast<int32_t>(p.entries.size());
        n->value.enumeration.names = names.empty() ? nullptr : names.data();
        n->value.enumeration.values = values.empty() ? nullptr : values.data();
        n->value.enumeration.descriptions = symbols.empty() ? nullptr : symbols.data();
        break;
    }
    case VEXA_NODE_INT_FIELD: {
        int32_t lo = static_cast<int32_t>(asSigned(p, p.min));
        // The minimum fills both the first and the last slot: limits 2 to 10 with count 4 give 2,
        // 10, 4, 0, 2.
        n->value.intField = {lo, static_cast<int32_t>(asSigned(p, p.max)),
                             static_cast<int32_t>(p.count), 0, lo};
        break;
    }
    default:
        break;  // other kinds carry no value part here
    }
}

ParameterTree::ParameterTree(const Design& design) {
    const size_t groupCount = design.groups.size();
    bool needImplicit = std::any_of(design.params.begin(), design.params.end(),
                                    [](const DesignParam& p) { return p.group < 0; });
    // Group nodes: index groupCount is the implicit top group of ungrouped parameters.
    std::vector<HostParameterInfoNode*> groupNodes(groupCount + 1, nullptr);
    std::vector<std::vector<HostParameterInfoNode*>> kids(groupCount + 1);
    std::vector<HostParameterInfoNode*> top;
    // Made before the declared groups, so when it exists it heads the top-level chain and becomes
    // the root.
    if (needImplicit) {
        HostParameterInfoNode* g = newNode();
        g->kind = VEXA_NODE_GROUP;
        g->description = keep(design.name);
        g->name = keep(design.name);
        groupNodes[groupCount] = g;
        top.push_back(g);
    }
    for (size_t i = 0; i < groupCount; ++i) {
        const DesignGroup& dg = design.groups[i];
        HostParameterInfoNode* g = newNode();
        g->kind = VEXA_NODE_GROUP;
        g->description = keep(dg.desc);
        g->name = keep(groupName(dg.path));
        groupNodes[i] = g;
        if (dg.parent < 0) {
            top.push_back(g);
        } else {
            // A parent must come before its children in design.groups, since its slot is still
            // null until its own turn in this loop.
            HostParameterInfoNode* parent = groupNodes[static_cast<size_t>(dg.parent)];
            g->depth = parent->depth + 1;
            // Shares the parent's description text, not its name, and makes no new copy.
            g->parentName = parent->description;
            kids[static_cast<size_t>(dg.parent)].push_back(g);
        }
    }
    for (const DesignParam& p : design.params) {
        HostParameterInfoNode* n = newNode();
        fillParameter(n, p);
        // Subgroups are already in the lists, so parameters follow them: one subgroup and two
        // parameters get positions 0, 1 and 2.
        kids[p.group < 0 ? groupCount : static_cast<size_t>(p.group)].push_back(n);
    }
    for (size_t i = 0; i <= groupCount; ++i) {
        HostParameterInfoNode* g = groupNodes[i];
        // Only the implicit slot can be null, when every parameter has a group.
        if (!g) continue;
        // Moving the vector into the member keeps the array alive after the constructor's local
        // lists are gone.
        auto& arr = children_.emplace_back(std::move(kids[i]));
        for (size_t k = 0; k < arr.size(); ++k) arr[k]->indexInParent = static_cast<int32_t>(k);
        g->value.category.childCount = static_cast<int32_t>(arr.size());
        g->value.category.children = arr.empty() ? nullptr : arr.data();
        g->value.category.nextChildIndex = static_cast<int32_t>(arr.size());
    }
    for (size_t i = 0; i < top.size(); ++i) {
        top[i]->next = i + 1 < top.size() ? top[i + 1] : nullptr;
        top[i]->previous = i > 0 ? top[i - 1] : nullptr;
    }
    // Null for a design with neither groups nor parameters.
    root_ = top.empty() ? nullptr : top.front();
}

} // namespace vexa::sim
