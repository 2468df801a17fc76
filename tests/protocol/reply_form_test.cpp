#include "protocol/reply_form.h"

#include <gtest/gtest.h>

namespace phys {
namespace {

using W = ReplyWord;

struct FitCase {
  ReplyForm form;
  ReplyWords words;
  const char* reply;
  bool fits;
};

// The forms' number grammars and the row words, with the near misses a broken handler would give.
TEST(reply_form, replies_fit_their_form_or_their_words) {
  const ReplyWords not_found = static_cast<ReplyWords>(W::not_found);
  const FitCase cases[] = {
      {ReplyForm::ok, 0, "ok", true},
      {ReplyForm::ok, 0, "not found", false},
      {ReplyForm::ok, not_found, "not found", true},
      {ReplyForm::ok, not_found, "no col", false},
      {ReplyForm::three_reals, 0, "1.000000 -2.500000 0.000000", true},
      {ReplyForm::three_reals, 0, "1.000000 -2.500000", false},
      {ReplyForm::three_reals, 0, "1.000000 -2.500000 0.000000 ", false},
      {ReplyForm::three_reals, 0, "1.00000 -2.500000 0.000000", false},
      {ReplyForm::three_reals, 0, "1 2 3", false},
      {ReplyForm::three_reals, 0, "inf -nan 0.000000", false},  // no reply is ever not finite
      {ReplyForm::three_reals, 0, "0.000000 nan 0.000000", false},
      {ReplyForm::three_reals, static_cast<ReplyWords>(W::no_col), "no col", true},
      {ReplyForm::contact_info, 0, "1 4294967295 0.0 0.0 0.0 0.0 0.0 0.0 0.0", false},
      {ReplyForm::contact_info, 0,
       "1 4294967295 0.000000 1.500000 0.000000 0.000000 1.000000 0.000000 0.020000", true},
      {ReplyForm::contact_info, 0,
       "-1 2 0.000000 1.500000 0.000000 0.000000 1.000000 0.000000 0.020000", false},
      {ReplyForm::id_or_zero, 0, "-7", true},
      {ReplyForm::id_or_zero, 0, "", false},
      {ReplyForm::mesh_id, 0, "-1", true},
      {ReplyForm::mesh_id, 0, "3x", false},
      {ReplyForm::digest, 0, "0123456789abcdef", true},
      {ReplyForm::digest, 0, "0123456789ABCDEF", false},
      {ReplyForm::digest, 0, "123456789abcdef", false},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(reply_fits(c.form, c.words, c.reply), c.fits) << '"' << c.reply << '"';
  }
}

// The shared rule: every row may run out of memory or find ODE failing; the other words come with
// what the row is.
TEST(reply_form, the_shared_rule_gives_words_by_what_a_row_is) {
  EXPECT_EQ(shared_reply_words(false, false, false),
            W::no_memory | W::ode_failed | W::wrong_thread);
  EXPECT_TRUE(has_word(shared_reply_words(true, false, false), W::no_world));
  EXPECT_TRUE(has_word(shared_reply_words(false, true, false), W::busy));
  EXPECT_TRUE(has_word(shared_reply_words(false, false, true), W::bad_value));
  EXPECT_FALSE(has_word(shared_reply_words(true, true, true), W::not_found));
}

}  // namespace
}  // namespace phys
