#include "physics/contact_report.h"

#include "host/float_control.h"
#include "physics/ode_types.h"
#include "physics/physics_context.h"
#include "physics/step_budget.h"

namespace phys {
namespace {

// Contacts this shallow are resting touches, not collisions worth a report.
constexpr float k_report_depth = 0.01f;

int32_t live_body_id(dGeomID geom) {
  dBodyID body = dGeomGetBody(geom);
  return body ? user_data_to_id(dBodyGetData(body)) : 0;
}

void freeze_side(ContactSide& side) {
  side.has_body = dGeomGetBody(side.geom) != nullptr;
  side.body_id = live_body_id(side.geom);
  side.geom_id = user_data_to_id(dGeomGetData(side.geom));
  side.frozen = true;
  // The address may be reused by a later geom, which must not match this side.
  side.geom = nullptr;
}

}  // namespace

void record_contact(PhysicsContext& ctx, dGeomID o1, dGeomID o2, const dContact& contact) {
  // A NaN depth fails the comparison too.
  if (!(contact.geom.depth > k_report_depth) || ctx.triggers.empty()) return;
  // Past the budget of callback runs a contact is neither run nor recorded, so that the last
  // contact is the one the last callbacks saw.
  if (!take_callback_runs(ctx, ctx.triggers.size())) return;
  LastContact& last = ctx.last_contact;
  last.side1 = ContactSide{o1};
  last.side2 = ContactSide{o2};
  for (int i = 0; i < 3; ++i) {
    last.position[i] = contact.geom.pos[i];
    last.normal[i] = contact.geom.normal[i];
  }
  last.depth = contact.geom.depth;
  // The handles in the list now run; one that a callback appends runs from the next contact on.
  // Indexing survives the list growing under the loop.
  size_t count = ctx.triggers.size();
  for (size_t i = 0; i < count && i < ctx.triggers.size(); ++i) {
    call_host(ctx.host.host_callback_run, static_cast<HostHandle>(ctx.triggers[i]));
  }
}

void contact_forget_geom(LastContact& last_contact, dGeomID geom) {
  for (ContactSide* side : {&last_contact.side1, &last_contact.side2}) {
    if (side->geom == geom && geom) freeze_side(*side);
  }
}

int32_t contact_body_id(const ContactSide& side) {
  if (side.frozen) return side.has_body ? side.body_id : 0;
  return side.geom ? live_body_id(side.geom) : 0;
}

int32_t contact_geom_id(const ContactSide& side) {
  if (side.frozen) return side.geom_id;
  return side.geom ? user_data_to_id(dGeomGetData(side.geom)) : 0;
}

}  // namespace phys
