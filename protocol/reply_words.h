// The reply words: every reply that is not a formatted number. Handlers, the command reference and
// the fuzz dictionary all take them from here.
#pragma once

#include <cstdint>
#include <string_view>

namespace phys {

inline constexpr char k_reply_ok[] = "ok";
inline constexpr char k_reply_null[] = "null";
inline constexpr char k_reply_no_world[] = "no world";
inline constexpr char k_reply_not_found[] = "not found";
inline constexpr char k_reply_bad_value[] = "bad value";
inline constexpr char k_reply_busy[] = "busy";
inline constexpr char k_reply_no_memory[] = "no memory";
inline constexpr char k_reply_ode_failed[] = "ode failed";
inline constexpr char k_reply_wrong_thread[] = "wrong thread";
inline constexpr char k_reply_no_col[] = "no col";
inline constexpr char k_reply_refused_mesh[] = "-1";
inline constexpr char k_reply_no_id[] = "0";
inline constexpr char k_version[] = "concept-150924";

// The words a table row may give besides its reply form's numbers, one bit each.
enum class ReplyWord : uint16_t {
  not_found = 1u << 0,
  bad_value = 1u << 1,
  no_col = 1u << 2,
  no_world = 1u << 3,
  busy = 1u << 4,
  no_memory = 1u << 5,
  ode_failed = 1u << 6,
  wrong_thread = 1u << 7,
};
using ReplyWords = uint16_t;

constexpr ReplyWords operator|(ReplyWord a, ReplyWord b) {
  return static_cast<ReplyWords>(static_cast<uint16_t>(a) | static_cast<uint16_t>(b));
}
constexpr ReplyWords operator|(ReplyWords a, ReplyWord b) {
  return static_cast<ReplyWords>(a | static_cast<uint16_t>(b));
}
constexpr bool has_word(ReplyWords words, ReplyWord word) {
  return (words & static_cast<uint16_t>(word)) != 0;
}

struct ReplyWordText {
  ReplyWord word;
  std::string_view text;
};
inline constexpr ReplyWordText k_reply_word_texts[] = {
    {ReplyWord::not_found, k_reply_not_found},
    {ReplyWord::bad_value, k_reply_bad_value},
    {ReplyWord::no_col, k_reply_no_col},
    {ReplyWord::no_world, k_reply_no_world},
    {ReplyWord::busy, k_reply_busy},
    {ReplyWord::no_memory, k_reply_no_memory},
    {ReplyWord::ode_failed, k_reply_ode_failed},
    {ReplyWord::wrong_thread, k_reply_wrong_thread},
};

// Every reply word the plug-in gives, "ver"'s and unknown commands' included.
inline constexpr std::string_view k_all_reply_words[] = {
    k_reply_ok,           k_reply_null,         k_reply_not_found, k_reply_no_col,
    k_reply_ode_failed,   k_reply_no_world,     k_reply_bad_value, k_reply_busy,
    k_reply_no_memory,    k_reply_refused_mesh, k_reply_no_id,     k_version,
    k_reply_wrong_thread,
};

}  // namespace phys
