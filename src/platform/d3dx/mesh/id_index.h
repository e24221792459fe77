// A flat hash set of element ids, for finding an element equal to a given
// one among those already seen, where the elements themselves live in the
// caller's arrays (vertices, faces, edges). One allocation, open addressing
// with linear probing, sized once for the number of ids it will hold: the
// loader and the optimiser weld, match and join tens of thousands of
// elements, where node-based maps spent most of their time allocating.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rd::d3dx {

class IdIndex {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Room for up to count ids (kept at most half full).
    explicit IdIndex(std::size_t count) {
        std::size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        slots_.assign(size, kNone);
        mask_ = size - 1;
    }

    // The id of an element equal to the one hashed (equal(id) says whether
    // the element of that id is), or, when there is none yet, id itself,
    // which is then added.
    template <class Equal>
    std::uint32_t FindOrAdd(std::uint64_t hash, std::uint32_t id, Equal equal) {
        for (std::size_t at = Start(hash);; at = (at + 1) & mask_) {
            if (slots_[at] == kNone) {
                slots_[at] = id;
                return id;
            }
            if (equal(slots_[at]))
                return slots_[at];
        }
    }

    // The id of an equal element, or kNone.
    template <class Equal> std::uint32_t Find(std::uint64_t hash, Equal equal) const {
        for (std::size_t at = Start(hash);; at = (at + 1) & mask_) {
            if (slots_[at] == kNone || equal(slots_[at]))
                return slots_[at];
        }
    }

private:
    std::size_t Start(std::uint64_t hash) const {
        return static_cast<std::size_t>((hash ^ (hash >> 29)) * 0xBF58476D1CE4E5B9ull >> 17) &
               mask_;
    }

    std::vector<std::uint32_t> slots_;
    std::size_t mask_ = 0;
};

// A hash of 32-bit words (float bits, indices).
inline std::uint64_t HashWords(const std::uint32_t* words, std::size_t count) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < count; ++i) {
        h = (h ^ words[i]) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    return h;
}

} // namespace rd::d3dx
