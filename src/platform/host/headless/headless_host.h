// The headless host's own parts, shared by its files: the script the hooks
// run. Platform-internal.
#pragma once

namespace rd::host {

// Runs the steps of the script that are due, in order; `queueDry`: the
// program found its queue empty. True when a step ran.
bool RunDueSteps(bool queueDry);
// How long a wait with an empty queue may last before the host gives up.
int ScriptIdleTimeoutMs();

} // namespace rd::host
