// The simulated game in this process with the plug-in attached: physim's game.
#pragma once

#include <memory>

#include "text/diagnostics.h"
#include "tools/plugin_session.h"
#include "tools/script_game.h"

namespace phys {

// A PluginSession whose results and diagnostic lines go to a ScriptOutput.
class SessionGame : public ScriptGame {
 public:
  explicit SessionGame(ScriptOutput& output);
  // The session goes before the earlier diagnostic target comes back, so lines printed while it
  // shuts down still reach the output.
  ~SessionGame() override;

  // Nothing is returned here: results arrive through the game's on_result callback, which passes
  // them to the output with their depth.
  void call(std::string_view host_string) override { session_->call(host_string); }
  void call_null() override { session_->game.call_string_function_with_null(); }
  uint32_t call_second(uint32_t value) override {
    return session_->game.call_second_function(value);
  }
  void set_terrain(GameTerrain terrain) override { session_->game.set_terrain(std::move(terrain)); }
  void add_callback_line(uint32_t callback, std::string text) override {
    session_->game.add_callback_line(callback, std::move(text));
  }
  std::string add_unit(uint32_t unit, float x, float y, const std::vector<std::string>& first,
                       const std::vector<std::string>& second) override;
  std::string remove_unit(uint32_t unit) override;
  std::string unit_position(uint32_t unit, float* x, float* y) override;
  std::string bone_transform(uint32_t unit, std::string_view bone, float (&fields)[7]) override;

  // The reference holds only while this object lives.
  PluginSession& session() { return *session_; }

 private:
  ScriptOutput& output_;
  // The target that the constructor replaced, put back by the destructor.
  DiagnosticTarget previous_;
  // Held by pointer so that the constructor can install the diagnostic target before the session
  // exists.
  std::unique_ptr<PluginSession> session_;
};

}  // namespace phys
