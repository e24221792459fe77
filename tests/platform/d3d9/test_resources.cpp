// The resource table of the platform's tests that make windows of their own
// (the test machine's device window, the host's test window): menu 141, so
// that their windows have a menu bar above the client area as the program's
// main window has. The program's own resources are not theirs.
#include "platform/win32/resources.h"

namespace {

using rd::win32::MenuItemResource;

constexpr WORD kTestMenu = 141;
constexpr WORD kCommandClose = 1;

const MenuItemResource kFileItems[] = {
    {"&Close", kCommandClose, MF_STRING, nullptr, 0},
};
const MenuItemResource kMenuItems[] = {
    {"&File", 0, MF_POPUP, kFileItems, 1},
};
const rd::win32::MenuResource kMenus[] = {{kTestMenu, kMenuItems, 1}};

const rd::win32::ResourceTable kTable = {kMenus, 1, nullptr, 0, nullptr, 0, nullptr, 0};

} // namespace

namespace rd::win32 {
const ResourceTable& ProgramResources() {
    return kTable;
}
} // namespace rd::win32
