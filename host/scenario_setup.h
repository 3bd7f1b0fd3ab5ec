#pragma once
// The host's side of the scenario runner: the frame step, the database steps
// and the reset between files, done as the program telvane does them.

#include <string>

namespace telvane_host {

// Registers the host windows and sets the runner's hooks.
void install_scenario_hooks();

// Makes "db empty" and "db demo" fresh databases on the throwaway test server
// whose start wrote `state_dir` (scripts/pg_test_server.sh): its text and
// the login with the password of the run, read from there and handed to the
// connection only. Skip (with the reason) when there is no server to use:
// none was started, or this build has no driver for one.
enum class ServerUse { Ready, Skip, Failed };
ServerUse use_test_server(const std::string& state_dir, std::string& reason);
// Drops the databases this run made on the test server.
void drop_test_server_databases();

}  // namespace telvane_host
