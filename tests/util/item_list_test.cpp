/*
 * Exercises ItemList in its two modes, chosen by the constructor's first argument. A value list
 * copies elements of the given byte size into its own buffer, and GetAt returns the address of the
 * copy; a reference list stores the pointers themselves, and GetAt returns them. The cases cover
 * growth, reuse after Clear, refused additions, searching in both modes and removal.
 */
#include "util/item_list.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d9/d3d9_types.h"

namespace {

TEST(ItemList, NewListIsEmptyAndOwnsNoBuffer) {
    ItemList values(FALSE, 4);
    int probe = 0;
    EXPECT_EQ(values.GetCount(), 0u);
    EXPECT_EQ(values.GetCapacity(), 0u);
    EXPECT_FALSE(values.Contains(&probe));

    ItemList references(TRUE, 0);
    EXPECT_FALSE(references.Contains(nullptr));
    EXPECT_FALSE(references.Contains(&probe));
}

TEST(ItemList, GrowsBySixteenThenDoublingAndKeepsOrder) {
    ItemList list(FALSE, sizeof(int));
    const void* buffer = nullptr;
    for (int i = 0; i < 65; ++i) {
        ASSERT_EQ(list.Add(&i), S_OK);
        // i is the index being added, so the sixteenth item (i = 15) still fits in 16 slots, and i
        // = 16 forces the step to 32.
        const UINT expected = i < 16 ? 16u : i < 32 ? 32u : i < 64 ? 64u : 128u;
        EXPECT_EQ(list.GetCapacity(), expected) << "after " << i + 1 << " additions";
        // The buffer moves exactly when the capacity grows.
        const bool grew = i == 0 || i == 16 || i == 32 || i == 64;
        // In a value list GetAt(0) is the start of the buffer, so a changed address means a move.
        // A pointer from GetAt must therefore not be kept across an Add that may grow the list.
        EXPECT_EQ(list.GetAt(0) != buffer, grew) << "after " << i + 1 << " additions";
        buffer = list.GetAt(0);
    }
    ASSERT_EQ(list.GetCount(), 65u);
    for (int i = 0; i < 65; ++i) {
        EXPECT_EQ(*static_cast<int*>(list.GetAt(static_cast<UINT>(i))), i);
    }
}

TEST(ItemList, ClearKeepsTheBufferForReuse) {
    ItemList list(FALSE, sizeof(int));
    for (int i = 0; i < 20; ++i) {
        list.Add(&i);
    }
    const void* buffer = list.GetAt(0);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetCapacity(), 32u);
    // The 32 additions exactly fill the capacity left by the first 20 items; one more would force
    // growth and defeat the address check below.
    for (int i = 100; i < 132; ++i) {
        ASSERT_EQ(list.Add(&i), S_OK);
    }
    EXPECT_EQ(list.GetAt(0), buffer);
    EXPECT_EQ(list.GetCapacity(), 32u);
    EXPECT_EQ(*static_cast<int*>(list.GetAt(31)), 131);
}

TEST(ItemList, ValueListOfElementSizeZeroRefusesEveryAdd) {
    ItemList list(FALSE, 0);
    int value = 7;
    EXPECT_EQ(list.Add(&value), E_FAIL);
    EXPECT_EQ(list.Add(&value), E_FAIL);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetCapacity(), 0u);
}

TEST(ItemList, ReferenceListSlotsHoldWholePointersWhateverTheSizeAsked) {
    // Sizes 0 and 4 would both be too small for a pointer; the flag 2 is
    // still a reference list.
    for (auto [flag, size] : {std::pair{TRUE, 0}, std::pair{TRUE, 4}, std::pair{2, 1}}) {
        ItemList list(flag, size);
        // Forty objects go past the 16 and 32 slot steps of the growth test, so pointers are also
        // checked after the buffer has had to grow.
        int objects[40] = {};
        for (int& object : objects) {
            ASSERT_EQ(list.Add(&object), S_OK);
        }
        ASSERT_EQ(list.GetCount(), 40u);
        for (UINT i = 0; i < 40; ++i) {
            EXPECT_EQ(list.GetAt(i), &objects[i]);
        }
        EXPECT_TRUE(list.Contains(&objects[39]));
        int other = 0; // the same value as every object, at another address
        EXPECT_FALSE(list.Contains(&other));
    }
}

TEST(ItemList, ValueContainsComparesEveryByte) {
    ItemList modes(FALSE, sizeof(D3DDISPLAYMODE));
    D3DDISPLAYMODE mode{800, 600, 60, D3DFMT_X8R8G8B8};
    modes.Add(&mode);

    D3DDISPLAYMODE same = mode;
    EXPECT_TRUE(modes.Contains(&same));
    for (int field = 0; field < 4; ++field) {
        D3DDISPLAYMODE changed = mode;
        // The structure is four 32-bit fields without padding, so it can be viewed as four words.
        // Each turn alters one field of a fresh copy, which exposes a comparison that passes over
        // that field.
        UINT* words = reinterpret_cast<UINT*>(&changed);
        words[field] += 1;
        EXPECT_FALSE(modes.Contains(&changed)) << "field " << field;
    }
    // The copy is the list's own: changing the original changes nothing.
    mode.Width = 1024;
    EXPECT_EQ(static_cast<D3DDISPLAYMODE*>(modes.GetAt(0))->Width, 800u);
}

TEST(ItemList, RemoveAtClosesTheGapInOrder) {
    ItemList list(FALSE, sizeof(int));
    for (int i = 0; i < 5; ++i) {
        list.Add(&i);
    }
    // Indexes refer to the list as it stands at each call: 0 1 2 3 4 becomes 0 2 3 4, where index
    // 3 is the value 4, and its removal leaves 0 2 3.
    list.RemoveAt(1);
    list.RemoveAt(3); // the last one
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(*static_cast<int*>(list.GetAt(0)), 0);
    EXPECT_EQ(*static_cast<int*>(list.GetAt(1)), 2);
    EXPECT_EQ(*static_cast<int*>(list.GetAt(2)), 3);
}

} // namespace
