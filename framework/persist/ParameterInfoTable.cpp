#include "ParameterInfoTable.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

char* copyText(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (!copy) throw std::bad_alloc();
    std::memcpy(copy, text, n);
    return copy;
}

template <typename T>
T* newArray(size_t count) {
    if (count == 0) return nullptr;
    T* array = static_cast<T*>(std::calloc(count, sizeof(T)));
    if (!array) throw std::bad_alloc();
    return array;
}

bool isCategory(const ParameterInfoNode* node) {
    return node && node->kind == PARAMINFO_CATEGORY;
}

} // namespace

ParameterInfoTable::ParameterInfoTable(int slotCount)
    : slots_(slotCount > 0 ? static_cast<size_t>(slotCount) : 0) {}

ParameterInfoTable::~ParameterInfoTable() {
    for (Slot& slot : slots_)
        for (ParameterInfoNode* node : slot.nodes) freeNode(node);
}

void ParameterInfoTable::freeNode(ParameterInfoNode* node) {
    std::free(node->description);
    std::free(node->parentName);
    std::free(node->name);
    std::free(node->unit);
    switch (node->kind) {
    case PARAMINFO_CATEGORY:
        std::free(node->value.category.children);
        break;
    case PARAMINFO_ENUM:
        for (int32_t i = 0; i < node->value.enumeration.count; ++i) {
            std::free(node->value.enumeration.names[i]);
            std::free(node->value.enumeration.descriptions[i]);
        }
        std::free(node->value.enumeration.names);
        std::free(node->value.enumeration.values);
        std::free(node->value.enumeration.descriptions);
        break;
    case PARAMINFO_STRING:
        std::free(node->value.string.initial);
        break;
    default:
        break;
    }
    delete node;
}

// Links a fully built node into the slot's list and tree. Allocations that can fail
// come before any change, so a failed add leaves the table as it was.
void ParameterInfoTable::link(ParameterInfoNode* node, ParameterInfoNode* parent, int slot) {
    Slot& s = slots_[static_cast<size_t>(slot)];
    s.nodes.reserve(s.nodes.size() + 1);
    if (!parent) {
        s.nodes.push_back(node);
        node->next = s.head;
        if (s.head) s.head->previous = node;
        s.head = node;
        return;
    }
    auto& cat = parent->value.category;
    const int32_t count = cat.childCount + 1;
    ParameterInfoNode** children = newArray<ParameterInfoNode*>(static_cast<size_t>(count));
    s.nodes.push_back(node);
    for (int32_t i = 0; i < cat.childCount; ++i) children[i] = cat.children[i];
    node->indexInParent = cat.nextChildIndex;
    children[node->indexInParent] = node;
    std::free(cat.children);
    cat.children = children;
    cat.childCount = count;
    cat.nextChildIndex = count;
    if (node->kind == PARAMINFO_CATEGORY) node->depth = parent->depth + 1;
}

ParameterInfoNode* ParameterInfoTable::addCategory(int slot, ParameterInfoNode* parent,
                                                   const char* description) {
    if (slot < 0 || slot >= slotCount() || !description) return nullptr;
    if (parent && (!isCategory(parent) || parent->slot != slot)) return nullptr;
    auto* node = new ParameterInfoNode{};
    try {
        node->kind = PARAMINFO_CATEGORY;
        node->slot = slot;
        node->description = copyText(description);
        if (parent) node->parentName = copyText(parent->description);
    } catch (...) {
        freeNode(node);
        throw;
    }
    return attach(node, parent, slot);
}

ParameterInfoNode* ParameterInfoTable::newParameter(ParameterInfoNode* parent, int kind,
                                                    const char* description, const char* name,
                                                    int accessMode, int attribute, int visible,
                                                    const char* unit, int id, int slot) {
    if (slot < 0 || slot >= slotCount() || !isCategory(parent) || parent->slot != slot ||
        !description || !name)
        return nullptr;
    auto* node = new ParameterInfoNode{};
    node->kind = kind;
    node->slot = slot;
    node->accessMode = accessMode;
    node->attribute = attribute;
    node->visible = visible;
    node->id = id;
    try {
        node->description = copyText(description);
        node->name = copyText(name);
        node->unit = copyText(unit);
    } catch (...) {
        freeNode(node);
        throw;
    }
    return node;
}

// Links the node, or frees it and passes the failure on.
ParameterInfoNode* ParameterInfoTable::attach(ParameterInfoNode* node, ParameterInfoNode* parent,
                                              int slot) {
    try {
        link(node, parent, slot);
    } catch (...) {
        freeNode(node);
        throw;
    }
    return node;
}

ParameterInfoNode* ParameterInfoTable::addEnumeration(ParameterInfoNode* parent,
                                                      const char* description, const char* name,
                                                      int entryCount, int accessMode,
                                                      int attribute, int visible,
                                                      const char* unit, int id, int slot) {
    if (entryCount < 0) return nullptr;
    ParameterInfoNode* node = newParameter(parent, PARAMINFO_ENUM, description, name, accessMode,
                                           attribute, visible, unit, id, slot);
    if (!node) return nullptr;
    try {
        const auto count = static_cast<size_t>(entryCount);
        node->value.enumeration.names = newArray<char*>(count);
        node->value.enumeration.values = newArray<int32_t>(count);
        node->value.enumeration.descriptions = newArray<char*>(count);
        node->value.enumeration.count = entryCount;
    } catch (...) {
        freeNode(node);
        throw;
    }
    return attach(node, parent, slot);
}

ParameterInfoNode* ParameterInfoTable::addUInt32Parameter(
    ParameterInfoNode* parent, const char* description, const char* name, uint32_t min,
    uint32_t max, uint32_t inc, int accessMode, int attribute, int visible, const char* unit,
    int id, int slot) {
    ParameterInfoNode* node = newParameter(parent, PARAMINFO_UINT32, description, name,
                                           accessMode, attribute, visible, unit, id, slot);
    if (!node) return nullptr;
    node->value.u32 = {min, max, inc};
    return attach(node, parent, slot);
}

ParameterInfoNode* ParameterInfoTable::addInt32Parameter(
    ParameterInfoNode* parent, const char* description, const char* name, int32_t min,
    int32_t max, int32_t inc, int accessMode, int attribute, int visible, const char* unit,
    int id, int slot) {
    ParameterInfoNode* node = newParameter(parent, PARAMINFO_INT32, description, name,
                                           accessMode, attribute, visible, unit, id, slot);
    if (!node) return nullptr;
    node->value.i32 = {min, max, inc};
    return attach(node, parent, slot);
}

ParameterInfoNode* ParameterInfoTable::addUInt64Parameter(
    ParameterInfoNode* parent, const char* description, const char* name, uint64_t min,
    uint64_t max, uint64_t inc, int accessMode, int attribute, int visible, const char* unit,
    int id, int slot) {
    ParameterInfoNode* node = newParameter(parent, PARAMINFO_UINT64, description, name,
                                           accessMode, attribute, visible, unit, id, slot);
    if (!node) return nullptr;
    node->value.u64 = {min, max, inc};
    return attach(node, parent, slot);
}

ParameterInfoNode* ParameterInfoTable::addInt64Parameter(
    ParameterInfoNode* parent, const char* description, const char* name, int64_t min,
    int64_t max, int64_t inc, int accessMode, int attribute, int visible, const char* unit,
    int id, int slot) {
    ParameterInfoNode* node = newParameter(parent, PARAMINFO_INT64, description, name,
                                           accessMode, attribute, visible, unit, id, slot);
    if (!node) return nullptr;
    node->value.i64 = {min, max, inc};
    return attach(node, parent, slot);
}

ParameterInfoNode* ParameterInfoTable::addDoubleParameter(
    ParameterInfoNode* parent, const char* description, const char* name, double min,
    double max, double inc, int accessMode, int attribute, int visible, const char* unit,
    int id, int slot) {
    ParameterInfoNode* node = newParameter(parent, PARAMINFO_DOUBLE, description, name,
                                           accessMode, attribute, visible, unit, id, slot);
    if (!node) return nullptr;
    node->value.dbl = {min, max, inc};
    return attach(node, parent, slot);
}

ParameterInfoNode* ParameterInfoTable::addStringParameter(
    ParameterInfoNode* parent, const char* description, const char* name,
    const char* initialText, int accessMode, int attribute, int visible, const char* unit,
    int id, int slot) {
    ParameterInfoNode* node = newParameter(parent, PARAMINFO_STRING, description, name,
                                           accessMode, attribute, visible, unit, id, slot);
    if (!node) return nullptr;
    try {
        node->value.string.initial = copyText(initialText);
    } catch (...) {
        freeNode(node);
        throw;
    }
    return attach(node, parent, slot);
}

ParameterInfoNode* ParameterInfoTable::addIntFieldParameter(
    ParameterInfoNode* parent, const char* description, const char* name, int32_t elementCount,
    int32_t min, int32_t max, int32_t /*inc: not kept*/, int accessMode, int attribute,
    int visible, const char* unit, int id, int slot) {
    ParameterInfoNode* node = newParameter(parent, PARAMINFO_INT_FIELD, description, name,
                                           accessMode, attribute, visible, unit, id, slot);
    if (!node) return nullptr;
    node->value.intField = {min, max, elementCount, 0, min};
    return attach(node, parent, slot);
}


int ParameterInfoTable::setCategoryName(ParameterInfoNode* category, const char* name) {
    if (!isCategory(category)) return -2070;
    char* copy = copyText(name);
    std::free(category->name);
    category->name = copy;
    return 0;
}

int ParameterInfoTable::setEnumEntry(ParameterInfoNode* node, int index, const char* entryName,
                                     int32_t value, const char* entryDescription) {
    if (!node || node->kind != PARAMINFO_ENUM || index < 0 ||
        index >= node->value.enumeration.count || !entryName)
        return -2070;
    auto& e = node->value.enumeration;
    char* newName = copyText(entryName);
    char* newDescription = nullptr;
    try {
        newDescription = copyText(entryDescription);
    } catch (...) {
        std::free(newName);
        throw;
    }
    std::free(e.names[index]);
    std::free(e.descriptions[index]);
    e.names[index] = newName;
    e.values[index] = value;
    e.descriptions[index] = newDescription;
    return 0;
}

ParameterInfoNode* ParameterInfoTable::getRoot(int slot) const {
    if (slot < 0 || slot >= slotCount()) return nullptr;
    return slots_[static_cast<size_t>(slot)].head;
}
