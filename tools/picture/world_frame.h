// What a picture or a page shows at one moment: the physics world's view (physics/world_view.h)
// and the game's units and bones. Pictures and pages draw from it, so frames of a run can be drawn
// after the run, all to one scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "physics/world_view.h"

namespace phys {

// A game unit at its world position, and its bones where the model holds them.
struct FrameUnit {
  uint32_t handle = 0;
  float position[3] = {0, 0, 0};
  struct Bone {
    std::string name;
    float position[3];
  };
  std::vector<Bone> bones;
};

// The world's view, with the game's units that the tools add.
struct WorldFrame : WorldView {
  std::vector<FrameUnit> units;
};

// Reads frames out of one plug-in's context, sharing what did not change since the last frame.
class FrameReader {
 public:
  WorldFrame read(const PhysicsContext& ctx) { return {reader_.read(ctx), {}}; }

 private:
  WorldViewReader reader_;
};

// A frame read without a reader of its own.
WorldFrame read_world_frame(const PhysicsContext& ctx);

}  // namespace phys
