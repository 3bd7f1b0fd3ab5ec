#pragma once
// The host's side of the scenario runner: the frame step, the database steps
// and the reset between files, done as the program telvane does them.

namespace telvane::host {

// Registers the host windows and sets the runner's hooks.
void install_scenario_hooks();

}  // namespace telvane::host
