#pragma once
// Stored report definitions by name. Each library registers the definition
// texts it carries when it is loaded; a report control binds one by name
// (Report::SetDataObject). Names are matched without regard to case.

#include <optional>
#include <string>
#include <vector>

namespace rt::report {

// Registers (or replaces) the definition `text` under `name`. The text is
// checked when it is bound, not here, so a library loads even with a bad one.
void register_definition(const std::string& name, const std::string& text);
// The text registered under `name`, or nullopt.
std::optional<std::string> find_definition(const std::string& name);
// Registered names, in registration order.
std::vector<std::string> definition_names();
void unregister_definition(const std::string& name);

}  // namespace rt::report
