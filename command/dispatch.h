// Finding the command at the front of a text, running it, and turning its reply into a host string.
#pragma once

#include <string_view>

#include "command/command_spec.h"
#include "host/host_api.h"

namespace phys {

struct PhysicsContext;

// Runs the command text and returns its reply as a host string (one host_text_to_string call).
HostHandle dispatch_command(PhysicsContext& ctx, std::string_view text);

// Runs the table command `id` over the whole command text and returns its reply as a host string.
HostHandle execute_command(PhysicsContext& ctx, std::string_view text, CommandId id);

}  // namespace phys
