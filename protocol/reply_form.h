// The forms a table command's reply takes, and the check that a reply fits its row.
#pragma once

#include <cstdint>
#include <string_view>

#include "protocol/reply_words.h"

namespace phys {

// What a command replies when it did its work. The words a row may give instead are the row's own
// (CommandSpec::words) and those of the rule every row shares (shared_reply_words).
enum class ReplyForm : uint8_t {
  ok,            // "ok"
  three_reals,   // "%f %f %f"
  contact_info,  // "%u %u %f %f %f %f %f %f %f"
  id_or_zero,    // "%d", "0" when there is none
  mesh_id,       // a decimal integer, "-1" when the text is refused
  digest,        // 16 lower-case hex digits
};

// The rule for the words any row may give: "no world" when it needs the world, "busy" when it is
// refused inside the collide pass, "bad value" when it has checked arguments, "no memory" and
// "ode failed" from the command boundary, and "wrong thread" from the hook when the command comes
// from another thread than the one the plug-in serves.
constexpr ReplyWords shared_reply_words(bool needs_world, bool refused_in_pass,
                                        bool checked_arguments) {
  ReplyWords words = ReplyWord::no_memory | ReplyWord::ode_failed | ReplyWord::wrong_thread;
  if (needs_world) words = words | ReplyWord::no_world;
  if (refused_in_pass) words = words | ReplyWord::busy;
  if (checked_arguments) words = words | ReplyWord::bad_value;
  return words;
}

// Whether `reply` is the form itself or one of `words`.
bool reply_fits(ReplyForm form, ReplyWords words, std::string_view reply);

}  // namespace phys
