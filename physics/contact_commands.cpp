/*
 * Registers collision callbacks and answers queries from the context's one last-contact record.
 * Ids are worked out at query time from the live geom, or from the values frozen when it was
 * destroyed, while position, normal and depth are the numbers copied at recording.
 */
#include "physics/contact_commands.h"

#include "physics/contact_report.h"
#include "physics/context_parts.h"
#include "physics/ode_types.h"

namespace phys {
namespace {

const LastContact& last(const CommandCall& call) { return parts_of(call.ctx).last_contact; }

void reply_vector(CommandCall& call, const float (&v)[3]) { call.reply_reals(v[0], v[1], v[2]); }

}  // namespace

void handle_register_on_collision(CommandCall& call) {
  // Duplicates are kept, so a handle registered twice runs twice per recorded contact. While this
  // list is empty, record_contact records nothing.
  parts_of(call.ctx).triggers.push_back(call.int_arg(1));
}

// Body ids print unsigned here, unlike "get_lc_b1" and "get_lc_b2".
void handle_get_last_contact_info(CommandCall& call) {
  const LastContact& c = last(call);
  // A body id of -1 prints as 4294967295 here.
  call.reply_format("%u %u %f %f %f %f %f %f %f", static_cast<uint32_t>(contact_body_id(c.side1)),
                    static_cast<uint32_t>(contact_body_id(c.side2)), c.position[0], c.position[1],
                    c.position[2], c.normal[0], c.normal[1], c.normal[2], c.depth);
}

void handle_get_lc_b1(CommandCall& call) { call.reply_int(contact_body_id(last(call).side1)); }
void handle_get_lc_g1(CommandCall& call) { call.reply_int(contact_geom_id(last(call).side1)); }
void handle_get_lc_b2(CommandCall& call) { call.reply_int(contact_body_id(last(call).side2)); }
void handle_get_lc_g2(CommandCall& call) { call.reply_int(contact_geom_id(last(call).side2)); }
void handle_get_lc_pos(CommandCall& call) { reply_vector(call, last(call).position); }
void handle_get_lc_n(CommandCall& call) { reply_vector(call, last(call).normal); }

}  // namespace phys
