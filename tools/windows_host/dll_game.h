// Game.dll with the plug-in DLL loaded into this Windows process: the host program's game.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "tools/script/hostile_float.h"
#include "tools/script/script_game.h"

namespace phys {

// The C runtime's standard output pointed at a temporary file. The plug-in DLL shares this
// process's C runtime and prints its diagnostic lines there, so they can be told from the results,
// which go to the original standard output.
class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // What was printed to standard output since the last call.
  std::string take();
  // Writes to the original standard output.
  void write_original(std::string_view text);

 private:
  int original_ = -1;
  void* write_handle_ = nullptr;
  void* read_handle_ = nullptr;
};

// How the plug-in is loaded.
struct PluginLoad {
  std::wstring path;               // the plug-in DLL
  bool string_unhookable = false;  // make the string function's entry unhookable first
  bool second_unhookable = false;  // the same for the second native
};

class DllGame final : public ScriptGame {
 public:
  // Loads the plug-in into the process, whose Game.dll is already loaded, and checks which of the
  // two host functions it hooked. On failure `error` says why and the game must not be used.
  DllGame(ScriptOutput& output, StdoutCapture& capture, const PluginLoad& load, std::string* error);

  void call(std::string_view host_string) override;
  void call_null() override;
  uint32_t call_second(uint32_t value) override;
  void set_terrain(GameTerrain terrain) override;
  void add_callback_line(uint32_t callback, std::string text) override;
  std::string add_callback_function(uint32_t callback, std::function<void()> run) override;
  std::string add_unit(uint32_t unit, float x, float y, const std::vector<std::string>& first,
                       const std::vector<std::string>& second) override;
  std::string remove_unit(uint32_t unit) override;
  std::string unit_position(uint32_t unit, float* x, float* y) override;
  std::string bone_transform(uint32_t unit, std::string_view bone, float (&fields)[7]) override;
  std::string faults() const override { return hostile_.faults(); }

 private:
  static void on_event(void* user, int event);
  static void on_result(void* user, int depth, const char* text, size_t text_length,
                        const char* result, size_t length);
  static float terrain_height(void* user, float x, float y);
  // Hands what the plug-in printed so far to the output, so diagnostics and results keep their
  // order.
  void forward_diagnostics();

  ScriptOutput& output_;
  StdoutCapture& capture_;
  GameTerrain terrain_;
  // The callback functions, which Game.dll calls back by their address here.
  std::deque<std::function<void()>> callback_functions_;
  // The game calls the plug-in in a hostile floating-point state, as a game may.
  HostileFloatHost hostile_;
};

}  // namespace phys
