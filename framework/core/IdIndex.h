#pragma once
// A fixed map from 32-bit ids to their positions 0..n-1 in a list, built once: open
// addressing in a power-of-two table at most half full, so that a lookup reads one or two
// slots instead of searching the list.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class IdIndex {
public:
    static constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

    IdIndex() : IdIndex(std::span<const std::int32_t>{}) {}
    // Position i for ids[i]; of several equal ids the first one counts.
    explicit IdIndex(std::span<const std::int32_t> ids) {
        std::size_t size = 2;
        shift_ = 31;
        while (size < 2 * ids.size()) {
            size *= 2;
            --shift_;
        }
        slots_.assign(size, Slot{0, kAbsent});
        for (std::size_t position = 0; position < ids.size(); ++position) {
            Slot* slot = probe(ids[position]);
            if (slot->position == kAbsent) *slot = {ids[position], static_cast<std::uint32_t>(position)};
        }
    }

    // The position of the id, or kAbsent.
    std::uint32_t find(std::int32_t id) const noexcept {
        return const_cast<IdIndex*>(this)->probe(id)->position;
    }

private:
    struct Slot {
        std::int32_t id;
        std::uint32_t position;
    };

    // The slot of the id, or the empty slot where it would go.
    Slot* probe(std::int32_t id) noexcept {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = (static_cast<std::uint32_t>(id) * 0x9E3779B1u) >> shift_;
        while (slots_[i].position != kAbsent && slots_[i].id != id) i = (i + 1) & mask;
        return &slots_[i];
    }

    std::vector<Slot> slots_;
    unsigned shift_ = 31;
};
