/*
 * Builds the parameter trees and keeps their nodes, texts and arrays in an arena of zero-filled
 * blocks that is released as a whole. The adders follow one pattern: check the arguments, take a
 * zeroed node, copy the texts, fill in the value, and link the node last. Until it is linked a
 * node cannot be reached from a slot, so an allocation that throws midway costs some arena room
 * but leaves the trees unchanged. Top-level categories form a doubly linked chain per slot, while
 * nodes below them sit in their parent's child array.
 */
#include "ParameterInfoTable.h"

#include <cstring>
#include <new>

namespace {

// Room of one arena block; a larger request gets a block of its own.
constexpr std::size_t kBlockSize = 16384;

// Accepts null, so callers can test a missing parent and a wrong kind at once.
bool isCategory(const ParameterInfoNode* node) {
    return node && node->kind == PARAMINFO_CATEGORY;
}

// A category's children array holds room for the next power of two of its count, so
// adding a child copies the array only when the count reaches a power of two.
bool childArrayFull(int32_t count) { return count == 0 || (count & (count - 1)) == 0; }

} // namespace

// A negative count gives a table without slots, in which the adders refuse and getRoot answers
// null.
ParameterInfoTable::ParameterInfoTable(int slotCount)
    : slots_(slotCount > 0 ? static_cast<size_t>(slotCount) : 0) {}

ParameterInfoTable::~ParameterInfoTable() = default;

// Carves room from the last block. The alignment must be a power of two for the mask to round up:
// with 13 bytes used and an alignment of 8, (13 + 7) & ~7 gives offset 16. What is left of a block
// is abandoned once a request does not fit. Room is not handed out twice, so it still holds the
// zeros it was created with.
void* ParameterInfoTable::allocate(std::size_t size, std::size_t alignment) {
    std::size_t offset = (blockUsed_ + alignment - 1) & ~(alignment - 1);
    if (blocks_.empty() || offset + size > blockSize_) {
        const std::size_t room = size > kBlockSize ? size : kBlockSize;
        blocks_.reserve(blocks_.size() + 1);
        // operator new[] aligns for any fundamental type; value-initialised: zero bytes.
        blocks_.push_back(std::make_unique<std::byte[]>(room));
        // Updated after the block is stored, so a failed allocation leaves size and fill level
        // describing the previous block.
        blockSize_ = room;
        offset = 0;
    }
    blockUsed_ = offset + size;
    return blocks_.back().get() + offset;
}

template <typename T>
T* ParameterInfoTable::allocateArray(size_t count) {
    // An enumeration without entries therefore has null arrays, and its count of 0 keeps loops
    // from touching them.
    if (count == 0) return nullptr;
    return static_cast<T*>(allocate(count * sizeof(T), alignof(T)));
}

char* ParameterInfoTable::copyText(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    // Characters need no alignment, so texts are packed without gaps. The length includes the
    // terminating zero.
    char* copy = static_cast<char*>(allocate(n, 1));
    std::memcpy(copy, text, n);
    return copy;
}

// Links a fully built node into the slot's list and tree. Allocations that can fail
// come before any change, so a failed add leaves the table as it was.
void ParameterInfoTable::link(ParameterInfoNode* node, ParameterInfoNode* parent, int slot) {
    Slot& s = slots_[static_cast<size_t>(slot)];
    if (!parent) {
        // New top-level nodes go to the front, so walking from the head meets them in reverse
        // order of adding.
        node->next = s.head;
        if (s.head) s.head->previous = node;
        s.head = node;
        return;
    }
    auto& cat = parent->value.category;
    const int32_t count = cat.childCount + 1;
    // The array has room for 1, 2, 4, 8 and so on. With 2 children it is full and is copied to one
    // of 4; the third and fourth child then fit without a copy. The old array stays in the arena.
    if (childArrayFull(cat.childCount)) {
        ParameterInfoNode** children =
            allocateArray<ParameterInfoNode*>(static_cast<size_t>(cat.childCount == 0 ? 1 : 2 * cat.childCount));
        for (int32_t i = 0; i < cat.childCount; ++i) children[i] = cat.children[i];
        cat.children = children;
    }
    node->indexInParent = cat.nextChildIndex;
    cat.children[node->indexInParent] = node;
    cat.childCount = count;
    cat.nextChildIndex = count;
    // Top-level categories keep depth 0 from initialisation, so their subcategories get 1.
    // Parameters are not given a depth.
    if (node->kind == PARAMINFO_CATEGORY) node->depth = parent->depth + 1;
}

ParameterInfoNode* ParameterInfoTable::addCategory(int slot, ParameterInfoNode* parent,
                                                   const char* description) {
    if (slot < 0 || slot >= slotCount() || !description) return nullptr;
    // A parent from another slot is refused, which keeps a tree within one slot.
    if (parent && (!isCategory(parent) || parent->slot != slot)) return nullptr;
    auto* node = new (allocate(sizeof(ParameterInfoNode), alignof(ParameterInfoNode)))
        ParameterInfoNode{};
    node->kind = PARAMINFO_CATEGORY;
    node->slot = slot;
    node->description = copyText(description);
    if (parent) node->parentName = copyText(parent->description);
    link(node, parent, slot);
    return node;
}

// Does the checks and the fields common to the parameter kinds, but does not link. The caller must
// set the value member that matches the kind and then call link. A null unit is accepted and stays
// null.
ParameterInfoNode* ParameterInfoTable::newParameter(ParameterInfoNode* parent, int kind,
                                                    const char* description, const char* name,
                                                    int accessMode, int attribute, int visible,
                                                    const char* unit, int id, int slot) {
    if (slot < 0 || slot >= slotCount() || !isCategory(parent) || parent->slot != slot ||
        !description || !name)
        return nullptr;
    auto* node = new (allocate(sizeof(ParameterInfoNode), alignof(ParameterInfoNode)))
        ParameterInfoNode{};
    node->kind = kind;
    node->slot = slot;
    node->accessMode = accessMode;
    node->attribute = attribute;
    node->visible = visible;
    node->id = id;
    node->description = copyText(description);
    node->name = copyText(name);
    node->unit = copyText(unit);
    return node;
}

ParameterInfoNode* ParameterInfoTable::addEnumeration(ParameterInfoNode* parent,
                                                      const char* description, const char* name,
                                                      int entryCount, int accessMode,
                                                      int attribute, int visible,
                                                      const char* unit, int id, int slot) {
    // Checked before the conversion to size_t below, which would turn a negative count into a huge
    // one. Zero is allowed.
    if (entryCount < 0) return nullptr;
    ParameterInfoNode* node = newParameter(parent, PARAMINFO_ENUM, description, name, accessMode,
                                           attribute, visible, unit, id, slot);
    if (!node) return nullptr;
    const auto count = static_cast<size_t>(entryCount);
    // The arrays start zeroed: until setEnumEntry fills an entry, its texts are null and its value
    // is 0. The XML builder skips entries whose description is null.
    node->value.enumeration.names = allocateArray<char*>(count);
    node->value.enumeration.values = allocateArray<int32_t>(count);
    node->value.enumeration.descriptions = allocateArray<char*>(count);
    node->value.enumeration.count = entryCount;
    link(node, parent, slot);
    return node;
}

ParameterInfoNode* ParameterInfoTable::addStringParameter(
    ParameterInfoNode* parent, const char* description, const char* name,
    const char* initialText, int accessMode, int attribute, int visible, const char* unit,
    int id, int slot) {
    ParameterInfoNode* node = newParameter(parent, PARAMINFO_STRING, description, name,
                                           accessMode, attribute, visible, unit, id, slot);
    if (!node) return nullptr;
    // A null initial text is accepted and stays null.
    node->value.string.initial = copyText(initialText);
    link(node, parent, slot);
    return node;
}

ParameterInfoNode* ParameterInfoTable::addIntFieldParameter(
    ParameterInfoNode* parent, const char* description, const char* name, int32_t elementCount,
    int32_t min, int32_t max, int32_t /*inc: not kept*/, int accessMode, int attribute,
    int visible, const char* unit, int id, int slot) {
    ParameterInfoNode* node = newParameter(parent, PARAMINFO_INT_FIELD, description, name,
                                           accessMode, attribute, visible, unit, id, slot);
    if (!node) return nullptr;
    // The values are assigned by position, so this order depends on the member order of the host's
    // struct.
    node->value.intField = {min, max, elementCount, 0, min};
    link(node, parent, slot);
    return node;
}


int ParameterInfoTable::setCategoryName(ParameterInfoNode* category, const char* name) {
    if (!isCategory(category)) return -2070;
    // A null name removes the current one. A replaced name remains in the arena.
    category->name = copyText(name);
    return 0;
}

int ParameterInfoTable::setEnumEntry(ParameterInfoNode* node, int index, const char* entryName,
                                     int32_t value, const char* entryDescription) {
    if (!node || node->kind != PARAMINFO_ENUM || index < 0 ||
        index >= node->value.enumeration.count || !entryName)
        return -2070;
    auto& e = node->value.enumeration;
    // A replaced text stays in the arena until the table goes.
    char* newName = copyText(entryName);
    char* newDescription = copyText(entryDescription);
    // Both copies exist by now, so a failed allocation cannot leave the entry half replaced. A
    // null description is stored as null.
    e.names[index] = newName;
    e.values[index] = value;
    e.descriptions[index] = newDescription;
    return 0;
}

// Null stands both for a slot out of range and for one without categories; callers cannot tell the
// two apart from the result.
ParameterInfoNode* ParameterInfoTable::getRoot(int slot) const {
    if (slot < 0 || slot >= slotCount()) return nullptr;
    return slots_[static_cast<size_t>(slot)].head;
}
