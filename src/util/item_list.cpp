#include "util/item_list.h"

#include <cstdlib>
#include <cstring>
#include <new>

ItemList::ItemList(BOOL storesReferences_, INT elementSize_)
    : storesReferences(storesReferences_), elementSize(elementSize_) {
    // A reference list's slot always holds exactly one pointer, whatever
    // size the caller asked for; any non-zero flag makes a reference list, so
    // a pointer is never written into a slot too small for it.
    if (storesReferences != 0) {
        elementSize = static_cast<INT>(sizeof(void*));
    }
}

ItemList::~ItemList() {
    std::free(items);
}

HRESULT ItemList::Add(void* element) {
    if (elementSize == 0) {
        return E_FAIL;
    }
    if (items == nullptr || capacity < count + 1) {
        UINT newCapacity = capacity == 0 ? 16u : capacity * 2u;
        // A doubling that no longer fits the byte count is refused like an
        // allocation failure rather than wrapping into a small buffer.
        std::size_t slotBytes = static_cast<std::size_t>(static_cast<UINT>(elementSize));
        if (newCapacity <= capacity || slotBytes > SIZE_MAX / newCapacity) {
            return E_OUTOFMEMORY;
        }
        auto* newItems = static_cast<BYTE*>(std::malloc(newCapacity * slotBytes));
        if (newItems == nullptr) {
            return E_OUTOFMEMORY;
        }
        if (items != nullptr) {
            std::memcpy(newItems, items, count * slotBytes);
            std::free(items);
        }
        items = newItems;
        capacity = newCapacity;
    }
    BYTE* slot = items + static_cast<std::size_t>(count) * static_cast<UINT>(elementSize);
    if (storesReferences) {
        std::memcpy(slot, &element, sizeof(void*));
    } else {
        std::memcpy(slot, element, static_cast<UINT>(elementSize));
    }
    ++count;
    return S_OK;
}

void* ItemList::GetAt(UINT index) const {
    BYTE* slot = items + static_cast<std::size_t>(index) * static_cast<UINT>(elementSize);
    if (storesReferences) {
        void* pointer;
        std::memcpy(&pointer, slot, sizeof(void*));
        return pointer;
    }
    return slot;
}

bool ItemList::Contains(void* element) const {
    for (UINT index = 0; index < count; ++index) {
        if (storesReferences) {
            if (GetAt(index) == element) {
                return true;
            }
        } else if (std::memcmp(GetAt(index), element, static_cast<UINT>(elementSize)) == 0) {
            return true;
        }
    }
    return false;
}

void ItemList::RemoveAt(UINT index) {
    --count;
    std::size_t slotBytes = static_cast<UINT>(elementSize);
    std::memmove(items + index * slotBytes, items + (index + 1) * slotBytes,
                 (count - index) * slotBytes);
}
