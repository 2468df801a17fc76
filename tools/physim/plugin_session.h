// The plug-in attached to a fresh simulated game, the way the Windows entry attaches it to the
// real one: host operations at the game's base, both hooks in place, the banner printed.
#pragma once

#include <string>
#include <string_view>

#include "physics/context_parts.h"
#include "platform/game/game.h"

namespace phys {

class PluginSession {
 public:
  PluginSession();
  ~PluginSession();
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  // Sends a host string through the hooked string function and returns the result's text.
  std::string call(std::string_view host_string) { return game.call_string_function(host_string); }
  // Sends "phys: " + command.
  std::string run(std::string_view command);

  game::Game game;

 private:
  // Made before `ctx`, which names it.
  ContextOwner owned_;

 public:
  PhysicsContext& ctx;

 private:
  PhysicsContext* previous_;
};

}  // namespace phys
