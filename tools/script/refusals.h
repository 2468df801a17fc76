// Which replies of the plug-in refuse a command, for the script runners' refusal lines.
#pragma once

#include <string_view>

namespace phys {

// Whether `reply` to the host string `command` is a refusal: a reply word that says the command
// was not done ("null", "no world", "not found", "bad value", "busy", "no memory", "ode failed"),
// or "-1" from "load_trimesh".
bool is_refusal(std::string_view command, std::string_view reply);

}  // namespace phys
