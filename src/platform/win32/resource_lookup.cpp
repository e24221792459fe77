// Finds the program's resources by integer id.
#include "platform/win32/resources.h"

namespace rd::win32 {

namespace {

// The first entry with the id wins when a table holds duplicates, and a count of 0 gives nullptr
// without touching the table. The result points into the caller's table and lives as long as that
// does.
template <typename T> const T* FindById(LPCSTR name, const T* table, int count) {
    if (!name || !IS_INTRESOURCE(name))
        return nullptr;
    // The pointer's own value is the id, so nothing is read through it; null was refused above, so
    // an entry with id 0 cannot be found.
    const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    for (int i = 0; i < count; ++i) {
        if (table[i].id == id)
            return &table[i];
    }
    return nullptr;
}

} // namespace

const MenuResource* FindMenuResource(LPCSTR name) {
    const auto& r = ProgramResources();
    return FindById(name, r.menus, r.menuCount);
}
const AcceleratorResource* FindAcceleratorResource(LPCSTR name) {
    const auto& r = ProgramResources();
    return FindById(name, r.accelerators, r.acceleratorCount);
}
const DialogResource* FindDialogResource(LPCSTR name) {
    const auto& r = ProgramResources();
    return FindById(name, r.dialogs, r.dialogCount);
}
const IconResource* FindIconResource(LPCSTR name) {
    const auto& r = ProgramResources();
    return FindById(name, r.icons, r.iconCount);
}

} // namespace rd::win32
