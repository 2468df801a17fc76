#include "physics/mesh_commands.h"

#include <algorithm>

#include "physics/context_parts.h"
#include "physics/memory_account.h"
#include "physics/mesh_loader.h"
#include "physics/ode_types.h"

namespace phys {
namespace {

// The mesh text starts after the 12 letters of the name and the one character behind them, which
// is skipped unread (a blank, or the line end of a script's heredoc).
constexpr size_t k_mesh_text_start = 13;

}  // namespace

// A text that ends at or right after the name carries an empty mesh text, which is refused.
void handle_load_trimesh(CommandCall& call) {
  std::string_view text = call.text;
  std::string_view mesh_text =
      text.size() > k_mesh_text_start ? text.substr(k_mesh_text_start) : std::string_view();
  // The cap counts the meshes of the current world: "init" retires the others. The world's memory
  // account must have the room too.
  ContextParts ctx = parts_of(call.ctx);
  size_t used = ctx.meshes.bytes(), cap = ctx.limits.mesh_bytes;
  size_t room = std::min(used < cap ? cap - used : 0, account_room(call.ctx));
  call.reply_int(load_mesh_text(ctx.meshes, mesh_text, room));
}

}  // namespace phys
