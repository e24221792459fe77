// A flat hash set of element ids, for finding an element equal to a given
// one among those already seen, where the elements themselves live in the
// caller's arrays (vertices, faces, edges). Open addressing with linear
// probing, kept at most half full: the loader and the optimiser weld, match
// and join up to millions of elements, where node-based maps spent most of
// their time allocating. Each slot keeps 32 bits of its element's hash
// beside the id, so a probe compares elements only when those agree, and the
// table grows by doubling from the size it is given: a million corners that
// weld into 65,000 vertices probe a table of 2 MB that stays in the cache,
// not one of 32 MB sized for every corner. Which id a lookup gives does not
// depend on the table's size: an element is found as the one id of its kind
// added first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rd::d3dx {

class IdIndex {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Room for count ids before the table first grows.
    explicit IdIndex(std::size_t count) { Resize(SizeFor(count)); }

    // The id of an element equal to the one hashed (equal(id) says whether
    // the element of that id is), or, when there is none yet, id itself,
    // which is then added.
    template <class Equal>
    std::uint32_t FindOrAdd(std::uint64_t hash, std::uint32_t id, Equal equal) {
        const std::uint32_t tag = Tag(hash);
        for (std::size_t at = Start(tag);; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            if (slot.id == kNone) {
                slot = {id, tag};
                if (++used_ * 2 > slots_.size())
                    Resize(slots_.size() * 2);
                return id;
            }
            if (slot.tag == tag && equal(slot.id))
                return slot.id;
        }
    }

    // The id of an equal element, or kNone.
    template <class Equal> std::uint32_t Find(std::uint64_t hash, Equal equal) const {
        const std::uint32_t tag = Tag(hash);
        for (std::size_t at = Start(tag);; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.id == kNone || (slot.tag == tag && equal(slot.id)))
                return slot.id;
        }
    }

private:
    struct Slot {
        std::uint32_t id;
        std::uint32_t tag;
    };

    static std::size_t SizeFor(std::size_t count) {
        std::size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        return size;
    }
    static std::uint32_t Tag(std::uint64_t hash) {
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }
    std::size_t Start(std::uint32_t tag) const {
        return static_cast<std::size_t>((tag * 0x9E3779B97F4A7C15ull) >> 24) & mask_;
    }
    void Resize(std::size_t size) {
        std::vector<Slot> old(size, Slot{kNone, 0});
        old.swap(slots_);
        mask_ = size - 1;
        for (const Slot& slot : old)
            if (slot.id != kNone) {
                std::size_t at = Start(slot.tag);
                while (slots_[at].id != kNone)
                    at = (at + 1) & mask_;
                slots_[at] = slot;
            }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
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
