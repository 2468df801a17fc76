#include "tools/physim/plugin_session.h"

#include "entry/attach_plugin.h"
#include "entry/hooks.h"
#include "entry/journal.h"

namespace phys {
namespace {

// The simulated game takes the hook at its entry; the trampolines of make_host_api already reach
// its own functions.
bool attach_to_game(void* user, HookedFunction which, void**, void* hook) {
  game::Game& game = *static_cast<game::Game*>(user);
  if (which == HookedFunction::string_native) {
    game.attach_string_function(reinterpret_cast<game::StringFunction>(hook));
  } else {
    game.attach_second_function(reinterpret_cast<game::SecondFunction>(hook));
  }
  return true;
}

}  // namespace

PluginSession::PluginSession()
    : owned_(make_context(make_host_api(game.module_base()))),
      ctx(*owned_),
      previous_(active_context()) {
  attach_plugin(ctx, attach_to_game, &game);
}

PluginSession::~PluginSession() {
  // A journal that the environment asked for ends with the game it recorded.
  end_journal();
  set_active_context(previous_);
}

std::string PluginSession::run(std::string_view command) {
  std::string text = "phys: ";
  text += command;
  return call(text);
}

}  // namespace phys
