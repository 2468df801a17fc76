#include "physics/ray_commands.h"

#include <algorithm>
#include <cmath>

#include "physics/lookups.h"
#include "physics/memory_account.h"
#include "physics/ode_types.h"
#include "physics/physics_context.h"
#include "physics/ray_test.h"
#include "physics/removal.h"
#include "physics/table_slot.h"
#include "protocol/reply_words.h"

namespace phys {
namespace {

// The shape geom of the body named at token 1, or null after replying "not found" when the id
// names no body or a body without a shape.
dGeomID body_shape_arg(CommandCall& call) {
  BodyRecord* record = live_body(call.ctx, call.int_arg(1));
  if (!record || !record->geom) {
    call.reply(k_reply_not_found);
    return nullptr;
  }
  return record->geom;
}

// The static geom named at token 1, or null after replying "not found".
dGeomID static_geom_arg(CommandCall& call) {
  dGeomID geom = static_geom(call.ctx, call.int_arg(1));
  if (!geom) call.reply(k_reply_not_found);
  return geom;
}

void add_ignored(CommandCall& call, dGeomID geom) {
  if (!geom) return;
  if (!account_has_room(call.ctx, account_cost::ignore_entry)) {
    call.reply(k_reply_no_memory);
    return;
  }
  call.ctx.ray_ignore.push_back(geom);
}

// Takes out the first entry for the geom; a geom that is not in the list changes nothing.
void remove_ignored(CommandCall& call, dGeomID geom) {
  RayIgnoreList& list = call.ctx.ray_ignore;
  auto found = std::find(list.begin(), list.end(), geom);
  if (geom && found != list.end()) list.erase(found);
}

}  // namespace

// The direction is made unit length here, in double precision: ODE's own normalisation divides by
// the largest component, which overflows for tiny components in single precision, and a zero
// direction has no ray at all.
void handle_create_ray(CommandCall& call) {
  double dx = call.real_arg(5), dy = call.real_arg(6), dz = call.real_arg(7);
  double norm = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (norm == 0) {
    call.reply(k_reply_bad_value);
    return;
  }
  PhysicsContext& ctx = call.ctx;
  TableSlot slot(ctx.rays, call.int_arg(1));
  ctx.ray_index.make_room();
  dGeomID ray = dCreateRay(ctx.space, call.real_arg(8));
  ++ctx.ray_count;
  set_geom_bits(ray);
  dGeomRaySet(ray, call.real_arg(2), call.real_arg(3), call.real_arg(4),
              static_cast<float>(dx / norm), static_cast<float>(dy / norm),
              static_cast<float>(dz / norm));
  // A ray the id held before stays in the space, unnamed.
  slot.keep(ray);
}

void handle_remove_ray(CommandCall& call) { remove_ray(call.ctx, call.int_arg(1)); }

void handle_test_ray_against_world(CommandCall& call) {
  PhysicsContext& ctx = call.ctx;
  if (!test_ray_against_world(ctx, call.int_arg(1))) {
    call.reply(k_reply_no_col);
    return;
  }
  const float* p = ctx.ray_test.point;
  call.reply_reals(p[0], p[1], p[2]);
}

void handle_add_ignore_body_by_rays(CommandCall& call) { add_ignored(call, body_shape_arg(call)); }

void handle_remove_ignore_body_by_rays(CommandCall& call) {
  remove_ignored(call, body_shape_arg(call));
}

void handle_add_ignore_geom_by_rays(CommandCall& call) { add_ignored(call, static_geom_arg(call)); }

void handle_remove_ignore_geom_by_rays(CommandCall& call) {
  remove_ignored(call, static_geom_arg(call));
}

}  // namespace phys
