/*
 * Connects the script runner's game interface to a plug-in session in this process. Results and
 * diagnostic lines flow back through callbacks into one ScriptOutput, which must outlive the
 * object. Unit requests go to the simulated game, and their failures come back as text, with an
 * empty string for success. The constructor redirects the process's diagnostics and the destructor
 * restores them, so nested objects must end in reverse order.
 */
#include "tools/physim/session_game.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "text/diagnostics.h"

namespace phys {

SessionGame::SessionGame(ScriptOutput& output, bool hostile_float) : output_(output) {
  // The sink is set before the session exists, so the banner it prints goes to the output too.
  previous_ = set_diagnostic_target({[](void* user, std::string_view text) {
                                       static_cast<ScriptOutput*>(user)->diagnostic(text);
                                     },
                                     &output_});
  session_ = std::make_unique<PluginSession>();
  session_->game.on_result = [this](int depth, std::string_view text, std::string_view result) {
    output_.result(depth, text, result);
  };
  if (hostile_float) {
    hostile_ = std::make_unique<HostileFloatHost>();
    session_->game.on_event = [this](game::Game::Event event) {
      // The cast goes by number, so the two enumerations must keep equal values for the same
      // events.
      hostile_->on_event(static_cast<GameEvent>(event));
    };
  }
}

SessionGame::~SessionGame() {
  // Teardown must not call back into hostile_, so the callback goes first. The diagnostic target
  // is restored last, so lines printed while the session ends still reach output_.
  session_->game.on_event = nullptr;
  session_.reset();
  set_diagnostic_target(previous_);
}

namespace {

std::string no_unit(uint32_t unit) { return "no unit " + std::to_string(unit); }

}  // namespace

std::string SessionGame::add_unit(uint32_t unit, float x, float y,
                                  const std::vector<std::string>& first,
                                  const std::vector<std::string>& second) {
  try {
    session_->game.units().add(unit, x, y, first, second);
  } catch (const std::invalid_argument& error) {
    // Only invalid_argument becomes a reply; other exceptions pass through to the caller.
    return error.what();
  }
  return {};
}

std::string SessionGame::remove_unit(uint32_t unit) {
  if (!session_->game.units().find(unit)) return no_unit(unit);
  session_->game.units().remove(unit);
  return {};
}

std::string SessionGame::unit_position(uint32_t unit, float* x, float* y) {
  const game::Unit* found = session_->game.units().find(unit);
  if (!found) return no_unit(unit);
  *x = found->x;
  *y = found->y;
  return {};
}

std::string SessionGame::bone_transform(uint32_t unit, std::string_view bone, float (&fields)[7]) {
  game::BoneTransformFields transform;
  // Checked first, so that a missing unit is not reported as a missing bone. On either failure
  // `fields` stays untouched.
  if (!session_->game.units().find(unit)) return no_unit(unit);
  if (!session_->game.units().bone_transform(unit, bone, &transform)) {
    return "unit " + std::to_string(unit) + " has no bone '" + std::string(bone) + "'";
  }
  const float values[7] = {transform.x,  transform.y,  transform.z, transform.rx,
                           transform.ry, transform.rz, transform.rw};
  std::copy(values, values + 7, fields);
  return {};
}

}  // namespace phys
