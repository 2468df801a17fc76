#include "tools/picture/run_page.h"

#include <string>

#include <gtest/gtest.h>

namespace phys {
namespace {

// The page's marks are filled in one pass: a title that holds a mark's text stays that text, in
// the heading and in the data, and nothing is put in twice.
TEST(run_page, a_title_holding_the_marks_is_put_in_as_written) {
  RunPage page;
  std::string html = page.html("@DATA@ @TITLE@");
  EXPECT_NE(html.find("<title>@DATA@ @TITLE@</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>@DATA@ @TITLE@</h1>"), std::string::npos);
  EXPECT_NE(html.find("\"@DATA@ @TITLE@\",\"frames\":[]"), std::string::npos);
  size_t marks = 0;
  for (size_t at = html.find("@DATA@"); at != std::string::npos; at = html.find("@DATA@", at + 1))
    ++marks;
  EXPECT_EQ(marks, 3u);  // the title, the heading and the data's title
}

}  // namespace
}  // namespace phys
