// The simulated game in this process with the plug-in attached: physim's game.
#pragma once

#include <memory>

#include "text/diagnostics.h"
#include "tools/physim/plugin_session.h"
#include "tools/script/hostile_float.h"
#include "tools/script/script_game.h"

namespace phys {

// A PluginSession whose results and diagnostic lines go to a ScriptOutput.
class SessionGame : public ScriptGame {
 public:
  // With `hostile_float` the game calls the plug-in in a hostile floating-point state and reports
  // every time it is not given that state back.
  explicit SessionGame(ScriptOutput& output, bool hostile_float = false);
  ~SessionGame() override;

  void call(std::string_view host_string) override { session_->call(host_string); }
  void call_null() override { session_->game.call_string_function_with_null(); }
  uint32_t call_second(uint32_t value) override {
    return session_->game.call_second_function(value);
  }
  void set_terrain(GameTerrain terrain) override { session_->game.set_terrain(std::move(terrain)); }
  void add_callback_line(uint32_t callback, std::string text) override {
    session_->game.add_callback_line(callback, std::move(text));
  }
  std::string add_callback_function(uint32_t callback, std::function<void()> run) override {
    session_->game.add_callback_function(callback, std::move(run));
    return {};
  }
  std::string add_unit(uint32_t unit, float x, float y, const std::vector<std::string>& first,
                       const std::vector<std::string>& second) override;
  std::string remove_unit(uint32_t unit) override;
  std::string unit_position(uint32_t unit, float* x, float* y) override;
  std::string bone_transform(uint32_t unit, std::string_view bone, float (&fields)[7]) override;

  PluginSession& session() { return *session_; }
  const ScriptOutput& output() const { return output_; }
  std::string faults() const override { return hostile_ ? hostile_->faults() : std::string(); }

 private:
  std::unique_ptr<HostileFloatHost> hostile_;
  ScriptOutput& output_;
  DiagnosticTarget previous_;
  std::unique_ptr<PluginSession> session_;
};

}  // namespace phys
