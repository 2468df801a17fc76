#include "tools/session_game.h"

#include "physics/diagnostics.h"

namespace phys {

SessionGame::SessionGame(ScriptOutput& output) : output_(output) {
  // The sink is set before the session exists, so the banner it prints goes to the output too.
  previous_ = set_diagnostic_target({[](void* user, std::string_view text) {
                                       static_cast<ScriptOutput*>(user)->diagnostic(text);
                                     },
                                     &output_});
  session_ = std::make_unique<PluginSession>();
  session_->game.on_result = [this](int depth, std::string_view, std::string_view result) {
    output_.result(depth, result);
  };
}

SessionGame::~SessionGame() {
  session_.reset();
  set_diagnostic_target(previous_);
}

}  // namespace phys
