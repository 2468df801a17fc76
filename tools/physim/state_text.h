// The world's state as text for physim --state: every object that the world digest covers on a
// line of its own, "KIND KEY name=value ...", each real as its six decimals and its bits
// ("0.500000/3f000000"), vectors comma-separated. Two runs' files compare with diff, and
// physim --first-difference names where they part.
#pragma once

#include <string>

namespace phys {

struct PhysicsContext;

// Appends the lines of the world's state (needs a world).
void append_state_text(const PhysicsContext& ctx, std::string& out);

}  // namespace phys
