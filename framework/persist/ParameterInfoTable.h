#pragma once
// Parameter description tree: one tree of ParameterInfoNode records per camera port
// ("slot"). The record is read by the host and its applications, so it is a plain
// C struct; the table that owns the records is C++.

#include <stdint.h>

#include "vexa/host_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Kind codes of ParameterInfoNode::kind. */
enum ParameterInfoKind {
    PARAMINFO_CATEGORY = 0,
    PARAMINFO_UINT32 = 1,
    PARAMINFO_ENUM = 3,
    PARAMINFO_STRING = 5,
    PARAMINFO_DOUBLE = 6,
    PARAMINFO_INT_FIELD = 7,
    PARAMINFO_DOUBLE_FIELD = 8,
    PARAMINFO_UINT64 = 9,
    PARAMINFO_INT32 = 11,
    PARAMINFO_INT64 = 12,
    PARAMINFO_INT_FIELD2 = 13
};

/* Access mode bits. */
enum ParameterInfoAccess {
    PARAMINFO_ACCESS_READ = 1,
    PARAMINFO_ACCESS_WRITE = 2,
    PARAMINFO_ACCESS_EXTRA = 4,
    PARAMINFO_READ_ONLY = 1,
    PARAMINFO_READ_WRITE = 7
};

/* The description record is the host's parameter-tree node: the host and its applications
 * walk an applet's tree with the same fields in the same order. */
typedef HostParameterInfoNode ParameterInfoNode;

#ifdef __cplusplus
} /* extern "C" */

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

// Owns the trees of every slot. Nodes never move and live until the table is destroyed.
// Adders return the new node, or nullptr when they refuse (bad slot, null text where a
// text is required, missing parent, parent that is not a category), changing nothing.
class ParameterInfoTable {
public:
    explicit ParameterInfoTable(int slotCount);
    ~ParameterInfoTable();
    ParameterInfoTable(const ParameterInfoTable&) = delete;
    ParameterInfoTable& operator=(const ParameterInfoTable&) = delete;

    int slotCount() const { return static_cast<int>(slots_.size()); }

    ParameterInfoNode* addCategory(int slot, ParameterInfoNode* parent, const char* description);
    ParameterInfoNode* addEnumeration(ParameterInfoNode* parent, const char* description,
                                      const char* name, int entryCount, int accessMode,
                                      int attribute, int visible, const char* unit, int id,
                                      int slot);
    // A numeric parameter: T (uint32_t, int32_t, uint64_t, int64_t or double) gives the
    // node's kind and the value member that keeps its minimum, maximum and increment.
    template <typename T>
    ParameterInfoNode* addNumberParameter(ParameterInfoNode* parent, const char* description,
                                          const char* name, T min, T max, T inc, int accessMode,
                                          int attribute, int visible, const char* unit, int id,
                                          int slot) {
        ParameterInfoNode* node = newParameter(parent, kindOf(T{}), description, name, accessMode,
                                               attribute, visible, unit, id, slot);
        if (!node) return nullptr;
        limitsOf(*node, T{}) = {min, max, inc};
        link(node, parent, slot);
        return node;
    }
    ParameterInfoNode* addStringParameter(ParameterInfoNode* parent, const char* description,
                                          const char* name, const char* initialText,
                                          int accessMode, int attribute, int visible,
                                          const char* unit, int id, int slot);
    ParameterInfoNode* addIntFieldParameter(ParameterInfoNode* parent, const char* description,
                                            const char* name, int32_t elementCount,
                                            int32_t min, int32_t max, int32_t inc,
                                            int accessMode, int attribute, int visible,
                                            const char* unit, int id, int slot);

    // Sets entry `index` of an enumeration node. 0 on success; -2070 for a node that is
    // not an enumeration, an index outside 0..count-1 or a null entry name.
    int setEnumEntry(ParameterInfoNode* node, int index, const char* entryName, int32_t value,
                     const char* entryDescription);

    // Gives a category a copy of name (categories are made without one). 0 on success;
    // -2070 for a node that is not a category.
    int setCategoryName(ParameterInfoNode* category, const char* name);

    // Head of the slot's chain of top-level categories (the one added last), or nullptr.
    ParameterInfoNode* getRoot(int slot) const;

    // Largest value of a register of the given bit width: all width bits set; 64 bits
    // and more give all ones, a width of 0 or less gives 0.
    static uint64_t registerMaximum(int bitWidth) {
        if (bitWidth <= 0) return 0;
        if (bitWidth >= 64) return ~uint64_t{0};
        return (uint64_t{1} << bitWidth) - 1;
    }

    // The fields rewritten after start-up while readers run without the applet
    // lock: stores and loads are atomic so that no reader sees a torn value.
    static void setAccessMode(ParameterInfoNode* node, int32_t mode) {
        std::atomic_ref<int32_t>(node->accessMode).store(mode, std::memory_order_relaxed);
    }
    static int32_t accessMode(const ParameterInfoNode* node) {
        return std::atomic_ref<int32_t>(const_cast<ParameterInfoNode*>(node)->accessMode)
            .load(std::memory_order_relaxed);
    }
    static void setUInt32Maximum(ParameterInfoNode* node, uint32_t max) {
        std::atomic_ref<uint32_t>(node->value.u32.max).store(max, std::memory_order_relaxed);
    }
    static void setUInt32Minimum(ParameterInfoNode* node, uint32_t min) {
        std::atomic_ref<uint32_t>(node->value.u32.min).store(min, std::memory_order_relaxed);
    }
    static void setInt32Maximum(ParameterInfoNode* node, int32_t max) {
        std::atomic_ref<int32_t>(node->value.i32.max).store(max, std::memory_order_relaxed);
    }
    static void setInt32Minimum(ParameterInfoNode* node, int32_t min) {
        std::atomic_ref<int32_t>(node->value.i32.min).store(min, std::memory_order_relaxed);
    }
    static uint32_t uint32Maximum(const ParameterInfoNode* node) {
        return std::atomic_ref<uint32_t>(const_cast<ParameterInfoNode*>(node)->value.u32.max)
            .load(std::memory_order_relaxed);
    }
    static int32_t int32Maximum(const ParameterInfoNode* node) {
        return std::atomic_ref<int32_t>(const_cast<ParameterInfoNode*>(node)->value.i32.max)
            .load(std::memory_order_relaxed);
    }
    static void setDoubleMaximum(ParameterInfoNode* node, double max) {
        std::atomic_ref<double>(node->value.dbl.max).store(max, std::memory_order_relaxed);
    }
    static double doubleMaximum(const ParameterInfoNode* node) {
        return std::atomic_ref<double>(const_cast<ParameterInfoNode*>(node)->value.dbl.max)
            .load(std::memory_order_relaxed);
    }
    static uint32_t uint32Minimum(const ParameterInfoNode* node) {
        return std::atomic_ref<uint32_t>(const_cast<ParameterInfoNode*>(node)->value.u32.min)
            .load(std::memory_order_relaxed);
    }

private:
    struct Slot {
        ParameterInfoNode* head = nullptr;
    };

    ParameterInfoNode* newParameter(ParameterInfoNode* parent, int kind, const char* description,
                                    const char* name, int accessMode, int attribute, int visible,
                                    const char* unit, int id, int slot);
    void link(ParameterInfoNode* node, ParameterInfoNode* parent, int slot);
    // The kind and the value member of each numeric type.
    static constexpr int kindOf(uint32_t) { return PARAMINFO_UINT32; }
    static constexpr int kindOf(int32_t) { return PARAMINFO_INT32; }
    static constexpr int kindOf(uint64_t) { return PARAMINFO_UINT64; }
    static constexpr int kindOf(int64_t) { return PARAMINFO_INT64; }
    static constexpr int kindOf(double) { return PARAMINFO_DOUBLE; }
    static auto& limitsOf(ParameterInfoNode& node, uint32_t) { return node.value.u32; }
    static auto& limitsOf(ParameterInfoNode& node, int32_t) { return node.value.i32; }
    static auto& limitsOf(ParameterInfoNode& node, uint64_t) { return node.value.u64; }
    static auto& limitsOf(ParameterInfoNode& node, int64_t) { return node.value.i64; }
    static auto& limitsOf(ParameterInfoNode& node, double) { return node.value.dbl; }
    // Zero-filled room from the table's arena; it lives as long as the table.
    void* allocate(std::size_t size, std::size_t alignment);
    template <typename T>
    T* allocateArray(std::size_t count);
    char* copyText(const char* text);

    std::vector<Slot> slots_;
    // Nodes, texts and arrays of every slot lie in these blocks, freed with the table.
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::size_t blockUsed_ = 0;
    std::size_t blockSize_ = 0;
};

#endif /* __cplusplus */
