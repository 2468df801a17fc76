#include "physics/ground_commands.h"

#include "physics/ground.h"
#include "physics/sleeping.h"
#include "protocol/reply_words.h"

namespace phys {

void handle_build_ground(CommandCall& call) {
  switch (build_ground(call.ctx, call.real_arg(1), call.real_arg(2), call.real_arg(3))) {
    case GroundBuild::built:
      // The ground under sleeping bodies changed, or came where they sleep (a sleeping body and
      // scenery never meet in the collide pass).
      wake_all_bodies(call.ctx);
      break;
    case GroundBuild::bad_value: call.reply(k_reply_bad_value); break;
    case GroundBuild::no_memory: call.reply(k_reply_no_memory); break;
  }
}

}  // namespace phys
