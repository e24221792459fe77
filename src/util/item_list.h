// ItemList: the growable array behind every catalogue list. One plain,
// non-template container whose kind is fixed at construction: a value list
// copies fixed-size elements into its buffer, a reference list stores one
// pointer per element (the objects pointed to are owned elsewhere).
#pragma once

#include "platform/win32/win32_types.h"

class ItemList {
public:
    // A non-zero storesReferences makes a reference list, whose slots are the
    // size of a pointer whatever elementSize says.
    ItemList(BOOL storesReferences, INT elementSize);
    ~ItemList();
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;

    // Value list: element is the address of elementSize bytes to copy.
    // Reference list: element is the pointer to store.
    // S_OK; E_FAIL when elementSize is 0; E_OUTOFMEMORY when the buffer cannot grow.
    HRESULT Add(void* element);
    // Value list: the element's address inside the buffer (valid until the
    // next growing Add); reference list: the stored pointer. index < GetCount().
    void* GetAt(UINT index) const;
    UINT GetCount() const { return count; }
    // Slots allocated: 0 until the first Add, then 16, 32, 64...
    UINT GetCapacity() const { return capacity; }
    // Byte-wise match for value lists, pointer equality for reference lists.
    bool Contains(void* element) const;
    void Clear() { count = 0; }
    void RemoveAt(UINT index);

private:
    BOOL storesReferences;
    BYTE* items = nullptr;
    INT elementSize;
    UINT count = 0;
    UINT capacity = 0;
};
