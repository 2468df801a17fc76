// The command table: the one list that drives dispatch, argument checks, the command reference and
// the tests.
#pragma once

#include <span>
#include <string_view>

#include "command/command_spec.h"

namespace phys {

// The commands in the order in which dispatch tests their names.
std::span<const CommandSpec> command_table();

// The first row whose name the text begins with (names are prefix-free, so the only one), or null.
const CommandSpec* find_command(std::string_view text);

// The row of a command id.
const CommandSpec& command_spec(CommandId id);

}  // namespace phys
