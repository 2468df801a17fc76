// The collision callback registration and the queries of the last recorded contact.
#pragma once

#include "protocol/command_call.h"

namespace phys {

void handle_register_on_collision(CommandCall& call);
void handle_get_last_contact_info(CommandCall& call);
void handle_get_lc_b1(CommandCall& call);
void handle_get_lc_g1(CommandCall& call);
void handle_get_lc_b2(CommandCall& call);
void handle_get_lc_g2(CommandCall& call);
void handle_get_lc_pos(CommandCall& call);
void handle_get_lc_n(CommandCall& call);

}  // namespace phys
