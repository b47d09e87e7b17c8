#pragma once
// Names that the code states as string literals (design parameters, applet constants),
// resolved once per applet object: a LiteralName carries a key the compiler computed from
// its text, and a NameCache maps such keys to what the name resolved to the first time.
// A lookup on a later call compares two numbers; it never compares or builds a text.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa::access {

class LiteralName {
public:
    // Only a string literal (a constant char array) builds one: the key is computed while
    // compiling. A name built at run time needs a resolve call of its own (resolveDesignIndex).
    template <std::size_t N>
    consteval LiteralName(const char (&text)[N]) : text_(text), key_(hash(text, N - 1)) {}

    constexpr const char* text() const { return text_; }
    constexpr std::uint64_t key() const { return key_; }

    // 64-bit FNV-1a.
    static constexpr std::uint64_t hash(const char* text, std::size_t length) {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (std::size_t i = 0; i < length; ++i) {
            h ^= static_cast<unsigned char>(text[i]);
            h *= 0x100000001b3ull;
        }
        return h;
    }

private:
    const char* text_;
    std::uint64_t key_;
};

// What the names of one applet object resolved to, by key (the name's key mixed with what
// kind of name it is and, for design parameters, the process). Open addressing over a
// power-of-two table that grows at half load: a hit allocates nothing. It is changed only
// under the applet object's lock (every typed call and every start-up step holds it).
class NameCache {
public:
    // Kinds of names; each kind has keys of its own.
    enum Kind : std::uint64_t {
        kDesignParameter = 1,  // a literal design-parameter name
        kBuiltDesignParameter, // a design-parameter name built once (designIndexOf)
        kTableConstant,
        kAccessConstant,
        kPublishedConstant,    // by public id
        kCatalogueId           // the public id of a parameter name
    };

    static constexpr std::uint64_t keyOf(Kind kind, std::uint64_t nameKey, std::int64_t process = 0) {
        std::uint64_t k = nameKey ^ (kind * 0x9e3779b97f4a7c15ull) ^
                          (static_cast<std::uint64_t>(process + 1) * 0xc2b2ae3d27d4eb4full);
        return k == 0 ? 1 : k;  // 0 marks an empty slot
    }

    // The value kept under `key`; `resolve()` gives it the first time (it may resolve other
    // names of this cache meanwhile).
    template <typename Resolve>
    std::intptr_t get(std::uint64_t key, Resolve&& resolve) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(key) & mask;; i = (i + 1) & mask) {
            if (slots_[i].key == key) return slots_[i].value;
            if (slots_[i].key == 0) break;
        }
        const std::intptr_t value = resolve();
        insert(key, value);
        return value;
    }

    std::size_t size() const { return used_; }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::intptr_t value = 0;
    };
    void insert(std::uint64_t key, std::intptr_t value) {
        if (2 * (used_ + 1) > slots_.size()) {
            std::vector<Slot> old(slots_.size() * 2);
            old.swap(slots_);
            used_ = 0;
            for (const Slot& s : old)
                if (s.key != 0) insert(s.key, s.value);
        }
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = static_cast<std::size_t>(key) & mask;
        while (slots_[i].key != 0 && slots_[i].key != key) i = (i + 1) & mask;
        if (slots_[i].key == 0) ++used_;
        slots_[i] = {key, value};
    }

    std::vector<Slot> slots_ = std::vector<Slot>(128);
    std::size_t used_ = 0;
};

}  // namespace vexa::access
