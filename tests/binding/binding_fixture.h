// The fixture of the binding tests: an initialised world over a simulated game whose units the
// tests make, with helpers that read what the plug-in wrote into the unit's bones.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "binding/sync_bound_bodies.h"
#include "physics/ode_types.h"
#include "tests/plugin_test.h"

namespace phys {

class BindingTest : public PluginTest {
 protected:
  void SetUp() override { init(); }

  // Sends the command and checks that it replied "ok".
  game::UnitRecords add_unit(game::Handle unit, const std::vector<std::string>& first,
                             const std::vector<std::string>& second = {}) {
    return game().units().add(unit, 0, 0, first, second);
  }

  // Creates body `id` at the position given as "x y z".
  void make_body(int id, const std::string& position) {
    ok("create_body " + std::to_string(id));
    ok("set_position " + std::to_string(id) + " " + position);
  }

  void set_quaternion(int id, float w, float x, float y, float z) {
    const dQuaternion q = {w, x, y, z};
    dBodySetQuaternion(parts().bodies[id].body, q);
  }

  game::BoneTransformFields bone(game::Handle unit, const std::string& name) {
    game::BoneTransformFields fields{};
    EXPECT_TRUE(game().units().bone_transform(unit, name, &fields)) << name;
    return fields;
  }

  // Every host call that the synchronisation can make.
  uint64_t host_calls() {
    return game().units().objects_looked_up + game().units().unit_moves + game().location_moves +
           game().height_queries;
  }

  // A copy of host memory, to show that nothing in it changed.
  std::vector<uint8_t> bytes(uint32_t address, size_t size) {
    auto* start = static_cast<const uint8_t*>(game().arena().pointer(address));
    return std::vector<uint8_t>(start, start + size);
  }

  void write_host_u32(uint32_t address, uint32_t value) {
    std::memcpy(game().arena().pointer(address), &value, sizeof value);
  }

  void sync() { sync_bound_bodies(ctx()); }
};

}  // namespace phys
