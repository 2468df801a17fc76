/*
 * Makes its own context the active one while the session lives, and sends commands as prefixed
 * text.
 */
#include "tools/plugin_session.h"

#include "host/hooks.h"

namespace phys {

PluginSession::PluginSession()
    : ctx(make_host_api(game.module_base())), previous_(active_context()) {
  set_active_context(&ctx);
  print_banner();
  game.attach_string_function(hook_string_native);
  game.attach_second_function(hook_second_native);
}

// Nested sessions must end in reverse order, so each restores the context it found.
PluginSession::~PluginSession() { set_active_context(previous_); }

std::string PluginSession::run(std::string_view command) {
  // For example, "step" is sent as "phys: step".
  std::string text = "phys: ";
  text += command;
  return call(text);
}

}  // namespace phys
