#include "physics/ground_commands.h"

#include "physics/ground.h"

namespace phys {

void handle_build_ground(CommandCall& call) {
  switch (build_ground(call.ctx, call.real_arg(1), call.real_arg(2), call.real_arg(3))) {
    case GroundBuild::built: break;
    case GroundBuild::bad_value: call.reply("bad value"); break;
    case GroundBuild::no_memory: call.reply("no memory"); break;
  }
}

}  // namespace phys
