/*
 * Checks the report that compares two recordings of a run, given as whole texts. The table covers
 * recordings of full state and of digests, where an empty report means that the runs agree. The
 * other tests cover the limit on how many objects are named and the telling apart of the two kinds
 * of recording.
 */
#include "tools/physim/first_difference.h"

#include <gtest/gtest.h>

namespace phys {
namespace {

// first and second are complete recordings; expected is the exact report, down to its line ends.
struct DifferenceCase {
  const char* name;
  const char* first;
  const char* second;
  const char* expected;
};

// Only the earliest differing update is reported: in the digest case update 3 differs as well but
// is not mentioned. Objects are matched by kind and index rather than by line, so a missing body 1
// does not make the geom 0 after it count as different.
const DifferenceCase k_cases[] = {
    {"the same states", "update 1\nbody 0 id=1 position=1\n", "update 1\nbody 0 id=1 position=1\n",
     ""},
    {"the same digests", "1 aa\n2 bb\n", "1 aa\n2 bb\n", ""},
    {"a field of one body",
     "update 1\nworld 0 seed=1\nupdate 2\nworld 0 seed=1\nbody 0 id=4 position=1 named=1\n",
     "update 1\nworld 0 seed=1\nupdate 2\nworld 0 seed=1\nbody 0 id=4 position=2 named=1\n",
     "first difference after update 2\n  body 0 (id 4): position 1 against 2\n"},
    {"several fields of two objects",
     "update 1\nworld 0 seed=1 bodies=2\nbody 0 id=1 a=1 b=2 c=3\n",
     "update 1\nworld 0 seed=2 bodies=2\nbody 0 id=1 a=1 b=5 c=6\n",
     "first difference after update 1\n  world 0: seed 1 against 2\n"
     "  body 0 (id 1): b 2 against 5; c 3 against 6\n"},
    {"an object only one run has", "update 1\nbody 0 id=1\nbody 1 id=2\ngeom 0 class=1\n",
     "update 1\nbody 0 id=1\ngeom 0 class=1\n",
     "first difference after update 1\n  body 1: only in the first run\n"},
    {"an object only the second run has", "update 1\nbody 0 id=1\ngeom 0 class=1\n",
     "update 1\nbody 0 id=1\ncallback 0 handle=3\ngeom 0 class=1\n",
     "first difference after update 1\n  callback 0: only in the second run\n"},
    {"a run that goes on", "update 1\nworld 0 seed=1\n",
     "update 1\nworld 0 seed=1\nupdate 2\nworld 0 seed=1\n",
     "first difference after update 2: only the second run has it\n"},
    {"digests", "1 aa\n2 bb\n3 cc\n", "1 aa\n2 bd\n3 ce\n",
     "first difference after update 2: digest bb against bd\n"},
    {"a digest run that stops early", "1 aa\n2 bb\n", "1 aa\n",
     "first difference after update 2: only the first run has it\n"},
    {"line ends of Windows", "update 1\r\nworld 0 seed=1\r\n", "update 1\nworld 0 seed=1\n", ""},
};

TEST(first_difference, names_the_update_objects_and_fields) {
  for (const DifferenceCase& c : k_cases) {
    EXPECT_EQ(first_difference(c.first, c.second), c.expected) << c.name;
  }
}

TEST(first_difference, names_the_first_objects_and_counts_the_rest) {
  std::string a = "update 1\n", b = "update 1\n";
  // All 20 bodies differ in x. The report names bodies 0 to 11 and counts the other 8.
  for (int i = 0; i < 20; ++i) {
    a += "body " + std::to_string(i) + " id=" + std::to_string(i) + " x=1\n";
    b += "body " + std::to_string(i) + " id=" + std::to_string(i) + " x=2\n";
  }
  std::string difference = first_difference(a, b);
  EXPECT_NE(difference.find("  body 11 (id 11): x 1 against 2\n  and 8 more objects\n"),
            std::string::npos)
      << difference;
  // Body 12 would be the thirteenth name, so finding it means the limit has moved.
  EXPECT_EQ(difference.find("body 12 "), std::string::npos) << difference;
}

// An empty text has no update line and so does not count as a state recording.
TEST(first_difference, tells_state_recordings_from_digest_ones) {
  EXPECT_TRUE(is_state_recording("update 1\nworld 0 seed=1\n"));
  EXPECT_FALSE(is_state_recording("1 0123456789abcdef\n"));
  EXPECT_FALSE(is_state_recording(""));
}

}  // namespace
}  // namespace phys
