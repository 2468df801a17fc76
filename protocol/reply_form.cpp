#include "protocol/reply_form.h"

#include <cstddef>

#include "text/number_text.h"

namespace phys {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads "%d" (or "%u" without a sign) at `at`; moves `at` past it.
bool read_integer(std::string_view text, size_t& at, bool signed_value) {
  if (signed_value && at < text.size() && text[at] == '-') ++at;
  size_t start = at;
  while (at < text.size() && is_digit(text[at])) ++at;
  return at > start;
}

// Reads what "%f" prints for a finite real: digits, a point and six digits. "inf" and "nan" are
// no reply: no body keeps a state that is not finite, and contacts that are not are dropped.
bool read_real(std::string_view text, size_t& at) {
  if (!read_integer(text, at, true) || at >= text.size() || text[at] != '.') return false;
  ++at;
  for (int i = 0; i < 6; ++i, ++at) {
    if (at >= text.size() || !is_digit(text[at])) return false;
  }
  return true;
}

// Whether the text is `integers` integers and `reals` reals, one blank between them.
bool numbers(std::string_view text, int integers, int reals, bool signed_integers) {
  size_t at = 0;
  for (int i = 0; i < integers + reals; ++i) {
    if (i > 0 && (at >= text.size() || text[at++] != ' ')) return false;
    bool ok = i < integers ? read_integer(text, at, signed_integers) : read_real(text, at);
    if (!ok) return false;
  }
  return at == text.size();
}

}  // namespace

bool reply_fits(ReplyForm form, ReplyWords words, std::string_view reply) {
  for (const ReplyWordText& word : k_reply_word_texts) {
    if (has_word(words, word.word) && reply == word.text) return true;
  }
  switch (form) {
    case ReplyForm::ok: return reply == k_reply_ok;
    case ReplyForm::three_reals: return numbers(reply, 0, 3, true);
    case ReplyForm::contact_info: return numbers(reply, 2, 7, false);
    case ReplyForm::id_or_zero:
    case ReplyForm::mesh_id: return numbers(reply, 1, 0, true);
    case ReplyForm::digest:
      return reply.size() == k_hex64_text_size &&
             reply.find_first_not_of("0123456789abcdef") == reply.npos;
  }
  return false;
}

}  // namespace phys
