/*
 * Reads one frame through a fresh reader, sharing nothing with earlier frames.
 */
#include "tools/picture/world_frame.h"

namespace phys {

WorldFrame read_world_frame(const PhysicsContext& ctx) {
  FrameReader reader;
  return reader.read(ctx);
}

}  // namespace phys
