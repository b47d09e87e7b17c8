/*
 * Fills one port's part of a parameter table in up to three steps that share the table and the map
 * from public id to node. The first turns rows into nodes and finds a row's parent among the nodes
 * made from earlier rows. The second walks the numbered registers of a design. The third searches
 * the host's tree by design id and copies the groups on the way down, then the parameter. A node
 * the table refuses stays out of the map while the work goes on, and a later node with an id
 * already there replaces the earlier entry.
 */
#include "DescriptionBuilder.h"

#include <algorithm>
#include <deque>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa::persist {
namespace {

using vexa::tables::DescriptionRow;
using vexa::tables::NodeKind;
using vexa::tables::ParameterValueEntry;

// Enumeration entry names are cut to 255 bytes, as the host's fixed entry buffers are.
constexpr std::size_t kEntryNameRoom = 255;

// Adds `offset` to an id with 32-bit wrap-around instead of signed overflow.
std::int32_t offsetId(std::int32_t id, std::int32_t offset) {
    // The sum is formed unsigned, where wrapping is defined: 2147483647 plus 1000000 gives
    // -2146483649.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(id) +
                                     static_cast<std::uint32_t>(offset));
}

// Gives an empty span for a negative or too large table index, so such an enumeration is still
// made, with no entries.
std::span<const ParameterValueEntry> entriesOf(
    const DescriptionRow& row, std::span<const vexa::tables::ValueTable> valueTables) {
    if (row.valueTable < 0 || static_cast<std::size_t>(row.valueTable) >= valueTables.size())
        return {};
    return valueTables[static_cast<std::size_t>(row.valueTable)].entries;
}

// Makes the one node a row describes and returns null when the table refuses it. The caller relies
// on that null to leave out the rows below it.
ParameterInfoNode* addRow(ParameterInfoTable& table, int slot, ParameterInfoNode* parent,
                          const DescriptionRow& row,
                          std::span<const vexa::tables::ValueTable> valueTables) {
    constexpr int kVisible = 1;
    const int attribute = static_cast<int>(row.attribute);
    switch (row.kind) {
    case NodeKind::Category:
        return table.addCategory(slot, parent, row.label);
    case NodeKind::Enumeration: {
        const auto entries = entriesOf(row, valueTables);
        // The entry count is fixed here, before the loop fills the entries by index, so both must
        // come from the same span.
        ParameterInfoNode* node =
            table.addEnumeration(parent, row.label, row.name, static_cast<int>(entries.size()),
                                 row.access, attribute, kVisible, row.unit, row.id, slot);
        if (node == nullptr) return nullptr;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The text must not be null, since the view below measures it up to its terminator.
            const char* text = entries[i].displayText;
            const std::string_view view(text);
            // Only a text longer than the room needs a cut copy.
            const std::string cut =
                view.size() > kEntryNameRoom ? std::string(view.substr(0, kEntryNameRoom)) : "";
            table.setEnumEntry(node, static_cast<int>(i),
                               view.size() > kEntryNameRoom ? cut.c_str() : text,
                               entries[i].value, entries[i].symbolicName);
        }
        return node;
    }
    case NodeKind::UInt32:
        return table.addNumberParameter<std::uint32_t>(parent, row.label, row.name,
                                        static_cast<std::uint32_t>(row.minimum),
                                        static_cast<std::uint32_t>(row.maximum),
                                        static_cast<std::uint32_t>(row.increment), row.access,
                                        attribute, kVisible, row.unit, row.id, slot);
    case NodeKind::Int32:
        return table.addNumberParameter<std::int32_t>(parent, row.label, row.name,
                                       static_cast<std::int32_t>(row.minimum),
                                       static_cast<std::int32_t>(row.maximum),
                                       static_cast<std::int32_t>(row.increment), row.access,
                                       attribute, kVisible, row.unit, row.id, slot);
    // The cast keeps the bit pattern, so limits above the signed range can be held as negative
    // numbers: a stored -1 becomes 18446744073709551615.
    case NodeKind::UInt64:
        return table.addNumberParameter<std::uint64_t>(parent, row.label, row.name,
                                        static_cast<std::uint64_t>(row.minimum),
                                        static_cast<std::uint64_t>(row.maximum),
                                        static_cast<std::uint64_t>(row.increment), row.access,
                                        attribute, kVisible, row.unit, row.id, slot);
    case NodeKind::Int64:
        return table.addNumberParameter<std::int64_t>(parent, row.label, row.name, row.minimum, row.maximum,
                                       row.increment, row.access, attribute, kVisible, row.unit,
                                       row.id, slot);
    // Real limits come from fields of their own, because the integer ones would lose fractions.
    case NodeKind::Double:
        return table.addNumberParameter<double>(parent, row.label, row.name, row.minimumReal,
                                        row.maximumReal, row.incrementReal, row.access,
                                        attribute, kVisible, row.unit, row.id, slot);
    case NodeKind::String:
        return table.addStringParameter(parent, row.label, row.name, row.initialText,
                                        row.access, attribute, kVisible, row.unit, row.id, slot);
    // The limits and the increment are given once for the whole array; the element count comes
    // before them.
    case NodeKind::IntArray:
        return table.addIntFieldParameter(parent, row.label, row.name,
                                          static_cast<std::int32_t>(row.elementCount),
                                          static_cast<std::int32_t>(row.minimum),
                                          static_cast<std::int32_t>(row.maximum),
                                          static_cast<std::int32_t>(row.increment), row.access,
                                          attribute, kVisible, row.unit, row.id, slot);
    }
    // Reached for a kind value outside the cases above. The null makes the caller treat the row as
    // not made.
    return nullptr;
}

// Kind 0 marks a group. The search reads the category part of a node's value after this test has
// passed, since the other kinds use other parts of it.
bool isGroup(const HostParameterInfoNode* node) { return node != nullptr && node->kind == 0; }

// Lists the same kinds as the switch in copyHostNode, and the two must be changed together. A kind
// missing here is skipped; one listed here alone would have its groups copied and then yield no
// node.
bool isCopyableKind(std::int32_t kind) {
    switch (kind) {
    case PARAMINFO_UINT32: case PARAMINFO_ENUM: case PARAMINFO_STRING: case PARAMINFO_DOUBLE:
    case PARAMINFO_UINT64: case PARAMINFO_INT32: case PARAMINFO_INT64:
        return true;
    default:
        return false;
    }
}

// With no match, the node is null and the list of groups is empty.
struct HostMatch {
    const HostParameterInfoNode* node = nullptr;
    std::vector<const HostParameterInfoNode*> groups;  // top-down, the root's level first
};

// Searches the host tree for the parameter with the design id, recording for each group
// the group it was reached from. Each group is visited once, so a host tree whose links
// run in a circle still ends.
HostMatch findHostParameter(const HostParameterInfoNode* root, std::int32_t designId,
                            HostTreeSearch order) {
    using Entry = std::pair<const HostParameterInfoNode*, const HostParameterInfoNode*>;
    // Used as a queue or as a stack, depending on the end from which the search takes the next
    // group.
    std::deque<Entry> pending;  // (group, the group it was reached from)
    std::map<const HostParameterInfoNode*, const HostParameterInfoNode*> parentOf;
    std::set<const HostParameterInfoNode*> queued;
    // Refuses null, parameters and groups seen before. Marking a group when it is queued, not when
    // it is taken out, also keeps it from waiting twice.
    auto push = [&](const HostParameterInfoNode* group, const HostParameterInfoNode* parent) {
        if (!isGroup(group) || !queued.insert(group).second) return;
        parentOf[group] = parent;
        pending.emplace_back(group, parent);
    };
    // A null root or one that is a parameter is refused here, so the search ends at once without a
    // match.
    push(root, nullptr);

    HostMatch match;
    const HostParameterInfoNode* matchParent = nullptr;
    while (!pending.empty() && match.node == nullptr) {
        // Take a root R with child groups A and B and a linked group N, none with further groups.
        // Breadth first visits R, A, B, N. The other order takes the newest entry first and visits
        // R, N, B, A. When an id occurs twice, this order decides which parameter is found.
        const Entry current = order == HostTreeSearch::BreadthFirst ? pending.front() : pending.back();
        if (order == HostTreeSearch::BreadthFirst) pending.pop_front(); else pending.pop_back();
        const HostParameterInfoNode* group = current.first;
        const auto& category = group->value.category;
        // Parameters directly in this group are compared now, while its child groups wait, so in
        // both orders a group's own parameters come before those of its subgroups.
        for (std::int32_t i = 0; category.children != nullptr && i < category.childCount; ++i) {
            const HostParameterInfoNode* child = category.children[i];
            if (child == nullptr) continue;
            if (isGroup(child)) {
                push(child, group);
            } else if (child->id == designId) {
                // The break leaves the inner loop; the outer one then stops because the node is
                // set.
                match.node = child;
                matchParent = group;
                break;
            }
        }
        // A linked group is on the same level, so it gets this group's parent, not this group.
        // That keeps it out of the wrong branch when the path is rebuilt.
        if (match.node == nullptr) push(group->next, current.second);
    }
    // Climbs from the matching group to the top. A parent was queued before its child, so the
    // climb ends, and each group on it already has an entry in parentOf. Without a match there is
    // nothing to climb.
    for (const HostParameterInfoNode* g = matchParent; g != nullptr; g = parentOf[g])
        match.groups.push_back(g);
    // The climb gives the innermost group first, but copies must be made from the top so that a
    // parent exists before its child.
    std::reverse(match.groups.begin(), match.groups.end());
    return match;
}

const char* textOr(const char* text, const char* fallback) { return text ? text : fallback; }

// Makes a node of the host node's kind, with its limits, access and unit but under the id given by
// the caller. The part of the value that is read must fit the kind, hence one case per kind.
ParameterInfoNode* copyHostNode(ParameterInfoTable& table, ParameterInfoNode* parent,
                                const HostParameterInfoNode& h, std::int32_t id, int slot) {
    const char* description = textOr(h.description, "");
    // A host parameter named "Gain" becomes "DPXA_Gain"; one without a name becomes "DPXA_".
    const std::string name = std::string("DPXA_") + textOr(h.name, "");
    const auto& v = h.value;
    switch (h.kind) {
    case PARAMINFO_INT32:
        return table.addNumberParameter<std::int32_t>(parent, description, name.c_str(), v.i32.min, v.i32.max,
                                       v.i32.inc, h.accessMode, h.attribute, h.visible, h.unit,
                                       id, slot);
    case PARAMINFO_UINT32:
        return table.addNumberParameter<std::uint32_t>(parent, description, name.c_str(), v.u32.min, v.u32.max,
                                        v.u32.inc, h.accessMode, h.attribute, h.visible, h.unit,
                                        id, slot);
    case PARAMINFO_INT64:
        return table.addNumberParameter<std::int64_t>(parent, description, name.c_str(), v.i64.min, v.i64.max,
                                       v.i64.inc, h.accessMode, h.attribute, h.visible, h.unit,
                                       id, slot);
    case PARAMINFO_UINT64:
        return table.addNumberParameter<std::uint64_t>(parent, description, name.c_str(), v.u64.min, v.u64.max,
                                        v.u64.inc, h.accessMode, h.attribute, h.visible, h.unit,
                                        id, slot);
    case PARAMINFO_DOUBLE:
        return table.addNumberParameter<double>(parent, description, name.c_str(), v.dbl.min, v.dbl.max,
                                        v.dbl.inc, h.accessMode, h.attribute, h.visible, h.unit,
                                        id, slot);
    case PARAMINFO_STRING:
        return table.addStringParameter(parent, description, name.c_str(), v.string.initial,
                                        h.accessMode, h.attribute, h.visible, h.unit, id, slot);
    case PARAMINFO_ENUM: {
        const auto& e = v.enumeration;
        // A negative count is taken as zero, so neither the table nor the loop below sees it.
        const int count = std::max(e.count, 0);
        ParameterInfoNode* node =
            table.addEnumeration(parent, description, name.c_str(), count, h.accessMode,
                                 h.attribute, h.visible, h.unit, id, slot);
        // Without names or values the node is still returned, with its entries unset. Descriptions
        // are optional and are checked entry by entry below.
        if (node == nullptr || e.names == nullptr || e.values == nullptr) return node;
        for (int i = 0; i < count; ++i) {
            // An entry without a name stays unset (setEnumEntry refuses a null name).
            table.setEnumEntry(node, i, e.names[i], e.values[i],
                               e.descriptions != nullptr ? e.descriptions[i] : nullptr);
        }
        return node;
    }
    default:
        return nullptr;
    }
}

}  // namespace

// Takes the smaller of the table's maximum and the cap: a maximum of 4294967295 under a cap of
// 2147483647 gives 2147483647.
std::uint64_t registerMaximum(int bitWidth, std::uint64_t cap) {
    return std::min(ParameterInfoTable::registerMaximum(bitWidth), cap);
}

void addGeneratedDescriptions(ParameterInfoTable& table, int slot,
                              std::span<const DescriptionRow> rows,
                              std::span<const vexa::tables::ValueTable> valueTables,
                              DescriptionNodes& nodes) {
    // Holds one place per row, including skipped ones, because a row names its parent by its index
    // among all rows.
    std::vector<ParameterInfoNode*> made(rows.size(), nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DescriptionRow& row = rows[i];
        // The place stays null, so rows naming this one as parent are left out of this port as
        // well.
        if (!row.madeOn(slot)) continue;
        ParameterInfoNode* parent = nullptr;
        // A negative parent puts the row at the top level of the slot.
        if (row.parent >= 0) {
            // Rows name a category above them; anything else has no parent to go under.
            if (static_cast<std::size_t>(row.parent) >= i) continue;
            parent = made[static_cast<std::size_t>(row.parent)];
            // The category was skipped or refused. Going on with null would place the row at the
            // top level instead.
            if (parent == nullptr) continue;
        }
        made[i] = addRow(table, slot, parent, row, valueTables);
        // Categories can be parents through the list but are not entered in the map, which holds
        // parameters by public id.
        if (made[i] != nullptr && row.kind != NodeKind::Category) nodes[row.id] = made[i];
    }
}

void addRegisterDescriptions(ParameterInfoTable& table, int slot, RegisterList& registers,
                             const DescriptionOptions& options, DescriptionNodes& nodes) {
    // The category is made before the count is tested, so it is present even when the design has
    // no registers.
    ParameterInfoNode* category = table.addCategory(slot, nullptr, kRegisterCategory);
    const std::int32_t count = registers.count();
    if (category == nullptr || count < 1) return;
    // The counter is wider than the count: with a count of 2147483647, a 32-bit counter would
    // overflow on its last step.
    for (std::int64_t number = 1; number <= count; ++number) {
        const char* registerName = registers.name(static_cast<std::int32_t>(number));
        if (registerName == nullptr) continue;
        // The number in the list is not the id. Width, access and the public id all go by the id
        // looked up from the name.
        const std::int32_t registerId = registers.idByName(registerName);
        const std::int32_t width = registers.bitWidth(registerId);
        // A register "Gain" of width 12 is labelled "Gain (12)" and named "DRA_Gain".
        const std::string description =
            std::string(registerName) + " (" + std::to_string(width) + ")";
        const std::string name = std::string("DRA_") + registerName;
        const int access = registers.writable(registerId) ? PARAMINFO_READ_WRITE : PARAMINFO_READ_ONLY;
        const std::uint64_t maximum = registerMaximum(width, options.registerMaximumCap);
        const std::int32_t id = offsetId(registerId, kRegisterIdOffset);
        // Both calls give minimum 0, increment 1, attribute 1, visible 1 and no unit. The limit of
        // 32 decides the node's value type, and the narrower call relies on the maximum fitting 32
        // bits.
        ParameterInfoNode* node =
            width <= 32
                ? table.addNumberParameter<std::uint32_t>(category, description.c_str(), name.c_str(), 0,
                                           static_cast<std::uint32_t>(maximum), 1, access, 1, 1,
                                           nullptr, id, slot)
                : table.addNumberParameter<std::uint64_t>(category, description.c_str(), name.c_str(), 0,
                                           maximum, 1, access, 1, 1, nullptr, id, slot);
        if (node != nullptr) nodes[id] = node;
    }
}

void addDirectDesignDescriptions(ParameterInfoTable& table, int slot,
                                 const std::map<std::string, int>& directDesignIds,
                                 const HostParameterInfoNode* hostTree,
                                 const DescriptionOptions& options, DescriptionNodes& nodes) {
    ParameterInfoNode* category = table.addCategory(slot, nullptr, kDirectDesignCategory);
    // Without a host tree the category stays, empty.
    if (category == nullptr || hostTree == nullptr) return;
    // Keyed by the host's group, so two parameters from one group end up under the same copy
    // instead of two categories alike.
    std::map<const HostParameterInfoNode*, ParameterInfoNode*> copies;  // this port only
    // The key sets the order; the copy's name is built from the host node's own name.
    for (const auto& [key, directId] : directDesignIds) {
        // Direct id 2000123 looks for design id 123. The subtraction is done in 64 bits because a
        // strongly negative id would overflow 32.
        const std::int64_t designId = std::int64_t{directId} - kDirectDesignIdOffset;
        // Direct ids below -2145483648 have no 32-bit design id. The upper end needs no test, as
        // subtracting makes the id smaller.
        if (designId < std::numeric_limits<std::int32_t>::min()) continue;
        const HostMatch match =
            findHostParameter(hostTree, static_cast<std::int32_t>(designId), options.search);
        // Tested before the groups are copied, so a skipped entry leaves no empty categories
        // behind.
        if (match.node == nullptr || !isCopyableKind(match.node->kind)) continue;

        ParameterInfoNode* parent = category;
        // Goes down from the outermost group, reusing copies that exist, until the parent is the
        // copy of the parameter's own group.
        for (const HostParameterInfoNode* group : match.groups) {
            auto it = copies.find(group);
            if (it == copies.end()) {
                ParameterInfoNode* copy =
                    table.addCategory(slot, parent, textOr(group->description, ""));
                if (copy == nullptr) {
                    parent = nullptr;  // the node is then refused too
                    break;
                }
                table.setCategoryName(copy, group->name);
                it = copies.emplace(group, copy).first;
            }
            parent = it->second;
        }
        if (ParameterInfoNode* node = copyHostNode(table, parent, *match.node, directId, slot))
            nodes[directId] = node;
    }
}

// The order of the calls sets the order of the blocks and which node keeps an id used twice. A
// block switched off here does not get its category either.
void buildPortDescriptions(ParameterInfoTable& table, int slot, const DescriptionSources& sources,
                           DescriptionNodes& nodes) {
    addGeneratedDescriptions(table, slot, sources.rows, sources.valueTables, nodes);
    if (sources.registers != nullptr)
        addRegisterDescriptions(table, slot, *sources.registers, sources.options, nodes);
    if (sources.directDesignIds != nullptr && !sources.directDesignIds->empty())
        addDirectDesignDescriptions(table, slot, *sources.directDesignIds, sources.hostTree,
                                    sources.options, nodes);
}

}  // namespace vexa::persist
