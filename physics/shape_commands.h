// The shape, mass, damping, frozen-rotation and joint commands of bodies.
#pragma once

#include "protocol/command_call.h"

namespace phys {

void handle_set_shape_box(CommandCall& call);
void handle_set_shape_sphere(CommandCall& call);
void handle_set_shape_capsule(CommandCall& call);
void handle_set_body_damping(CommandCall& call);
void handle_set_mass_box(CommandCall& call);
void handle_set_mass_sphere(CommandCall& call);
void handle_freeze_rotations(CommandCall& call);
void handle_create_ball_joint(CommandCall& call);

}  // namespace phys
