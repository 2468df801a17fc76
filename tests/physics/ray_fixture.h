// The fixture of the ray and ground tests: an initialised world with helpers that place box
// bodies, create rays and read their hits back as numbers.
#pragma once

#include <cmath>
#include <string>

#include "tests/physics/body_fixture.h"

namespace phys {

class RayTest : public BodyTest {
 protected:
  // Body `id` with a cube of side `size` centred at (x, y, z).
  void box_body(int id, float x, float y, float z, float size = 1) {
    make_body(id, x, y, z);
    std::string side = std::to_string(size);
    ok("set_shape_box " + std::to_string(id) + " " + side + " " + side + " " + side);
  }

  // Ray `id` from (x, y, z) along (dx, dy, dz), `length` long.
  void ray(int id, float x, float y, float z, float dx, float dy, float dz, float length) {
    std::string text = "create_ray " + std::to_string(id);
    for (float v : {x, y, z, dx, dy, dz, length}) text += " " + std::to_string(v);
    ok(text);
  }

  std::string hit(int id) { return run("test_ray_against_world " + std::to_string(id)); }

  // The height at which a ray cast straight down from high above world (x, z) meets the world,
  // or NaN when it meets nothing.
  float height_below(float x, float z) {
    ray(99, x, 1000, z, 0, -1, 0, 2000);
    std::string reply = hit(99);
    run("remove_ray 99");
    if (reply == "no col") return NAN;
    std::array<float, 3> p = reals(reply);
    EXPECT_NEAR(p[0], x, 1e-3f) << reply;
    EXPECT_NEAR(p[2], z, 1e-3f) << reply;
    return p[1];
  }

  // The "ray_last_col" lines printed since the last call.
  int ray_lines() {
    std::string text = diagnostics();
    int count = 0;
    for (size_t at = text.find("ray_last_col "); at != std::string::npos;
         at = text.find("ray_last_col ", at + 1)) {
      ++count;
    }
    return count;
  }
};

}  // namespace phys
