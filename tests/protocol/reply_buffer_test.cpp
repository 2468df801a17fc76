// The longest replies: every real at the far end of the 32-bit range ("%f" prints 39 digits before
// the point for -FLT_MAX) and ids at the ends of their range. Each reply must come back whole, as
// the C library prints it, and nothing may be written past the call's reply buffer (ASan).
#include <cfloat>
#include <climits>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "physics/physics_context.h"
#include "tests/plugin_test.h"

namespace phys {
namespace {

using reply_buffer = PluginTest;

std::string printf_f(const char* format, float a, float b, float c) {
  char text[512];
  std::snprintf(text, sizeof text, format, static_cast<double>(a), static_cast<double>(b),
                static_cast<double>(c));
  return text;
}

TEST_F(reply_buffer, replies_of_extreme_values_come_back_whole) {
  init();
  ASSERT_EQ(run("create_body 1"), "ok");
  dBodyID body = ctx().bodies.at(1).body;
  const float values[][3] = {
      {-FLT_MAX, -FLT_MAX, -FLT_MAX},
      {FLT_MAX, -FLT_MIN, -FLT_TRUE_MIN},
      {-0.0f, 1e-7f, -0.0000005f},
  };
  for (const auto& v : values) {
    dBodySetLinearVel(body, v[0], v[1], v[2]);
    EXPECT_EQ(run("get_linear_velocity 1"), printf_f("%f %f %f", v[0], v[1], v[2]));
  }

  // The contact report's nine values, the longest reply of all.
  LastContact& contact = ctx().last_contact;
  contact.side1 = {nullptr, true, true, INT_MIN, INT_MIN};
  contact.side2 = {nullptr, true, true, -1, INT_MAX};
  for (int i = 0; i < 3; ++i) contact.position[i] = contact.normal[i] = -FLT_MAX;
  contact.depth = -FLT_MAX;
  std::string big = printf_f("%f %f %f", -FLT_MAX, -FLT_MAX, -FLT_MAX);
  std::string info = run("get_last_contact_info");
  EXPECT_EQ(info,
            "2147483648 4294967295 " + big + " " + big + " " + printf_f("%f", -FLT_MAX, 0, 0));
  EXPECT_EQ(run("get_lc_b1"), "-2147483648");
  EXPECT_EQ(run("get_lc_g2"), "2147483647");
  EXPECT_EQ(run("get_lc_pos"), big);
}

}  // namespace
}  // namespace phys
