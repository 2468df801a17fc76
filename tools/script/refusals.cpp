/*
 * Tells refusals from ordinary replies by comparing the whole reply with fixed words, so a longer
 * reply that merely contains one does not count.
 */
#include "tools/script/refusals.h"

#include "protocol/reply_words.h"
#include "tools/script/update_step.h"

namespace phys {

bool is_refusal(std::string_view command, std::string_view reply) {
  constexpr std::string_view k_words[] = {k_reply_null,      k_reply_no_world, k_reply_not_found,
                                          k_reply_bad_value, k_reply_busy,     k_reply_no_memory,
                                          k_reply_ode_failed};
  for (std::string_view word : k_words) {
    if (reply == word) return true;
  }
  // The command is matched by its beginning, so its arguments do not matter.
  return reply == k_reply_refused_mesh &&
         command.substr(0, k_load_trimesh.size()) == k_load_trimesh;
}

}  // namespace phys
