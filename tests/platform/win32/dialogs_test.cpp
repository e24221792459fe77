// Dialogs on the headless host: template 144, the modal loop, combo boxes
// and radio buttons.
#include "window_test_support.h"

namespace {

using namespace rd::test;
using namespace rd::host::script;

class Dialogs : public WindowTest {};

} // namespace
