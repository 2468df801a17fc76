// Runs a scene written in Lua 5.4 through a ScriptRunner: phys(command) sends a command and
// returns its reply, so a scene can read replies and decide; Lua functions run as collision
// callbacks and as terrain heights; every directive of the script format has its function.
// docs/physim.md lists them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/script/script_game.h"
#include "tools/script/script_runner.h"

struct lua_State;
struct lua_Debug;

namespace phys {

class LuaScene {
 public:
  // With `failing_allocation` N, the N-th allocation that grows Lua's memory fails (the tests
  // fail each in turn); 0 fails none.
  LuaScene(ScriptRunner& runner, ScriptGame& game, ScriptOutput& output,
           uint64_t failing_allocation = 0);
  ~LuaScene();
  LuaScene(const LuaScene&) = delete;
  LuaScene& operator=(const LuaScene&) = delete;

  // Runs the scene's text; `name` names it in messages and places the files it names. A Lua
  // error, or a fault of a directive's function, throws a ScriptError "FILE:LINE: message".
  void run(std::string_view text, const std::string& name);
  // Ends the scene before its runner goes: its callbacks do nothing from now on, and its terrain
  // function gives 0.
  void end() { closing_ = true; }
  bool ended() const { return closing_; }
  // Lua instructions after which the scene stops with a fault (counted in steps of
  // k_collect_interval); for runs that must end, such as the fuzz target's.
  uint64_t instruction_limit = UINT64_MAX;

  // Allocations that grew Lua's memory so far.
  uint64_t allocations() const { return allocations_; }

  // What a scene may allocate, at most; beyond it Lua reports "not enough memory".
  static constexpr size_t k_memory_budget = size_t(256) << 20;
  // Lua instructions between two full garbage collections. Collections run at fixed points of
  // the scene, never by bytes allocated (which differ between a 32-bit and a 64-bit build), so
  // weak tables and finalizers behave alike on both.
  static constexpr int k_collect_interval = 100000;

  // The Lua functions, each called through one entry that turns C++ faults into Lua errors.
  int phys_function(lua_State* L);
  int host_function(lua_State* L);
  int reals_function(lua_State* L);
  int contact_function(lua_State* L);
  int id_function(lua_State* L);
  int print_function(lua_State* L);
  int load_function(lua_State* L);
  int sin_function(lua_State* L);
  int cos_function(lua_State* L);
  int callback_function(lua_State* L);
  int terrain_flat_function(lua_State* L);
  int terrain_plane_function(lua_State* L);
  int terrain_pgm_function(lua_State* L);
  int terrain_noise_function(lua_State* L);
  int terrain_height_function(lua_State* L);
  int unit_function(lua_State* L);
  int remove_unit_function(lua_State* L);
  int show_unit_function(lua_State* L);
  int show_bone_function(lua_State* L);
  int null_function(lua_State* L);
  int second_function(lua_State* L);
  int snapshot_function(lua_State* L);
  int include_function(lua_State* L);
  int mesh_function(lua_State* L);
  int randomseed_function(lua_State* L);

  static void count_hook(lua_State* L, lua_Debug* debug);
  static int message_handler(lua_State* L);

 private:
  // Where the scene's code runs: its own lines, a collision callback in the middle of an
  // "update", or a terrain function while the plug-in samples the ground.
  enum class Context : uint8_t { scene, callback, terrain };

  void open_libraries();
  // Makes the scene's current Lua line the runner's current line.
  void take_place(lua_State* L);
  // Refuses functions that the context does not allow.
  void require_scene(lua_State* L, const char* what);
  std::string send(lua_State* L, std::string_view host_string);
  // Raises the fault that a callback or terrain function met during the last host call, if any.
  void raise_pending(lua_State* L);
  void run_callback(int function, uint32_t handle);
  float terrain_height(int function, float x, float y);
  // Runs a function of the scene that is on top of L's stack with `arguments` under it, in a
  // protected call; a fault is kept for raise_pending. Returns whether it ran.
  bool protected_call(lua_State* L, int arguments, int results);
  // A word of a script line (a file or bone name): no blanks, not empty.
  std::string word_arg(lua_State* L, int index);
  uint32_t handle_arg(lua_State* L, int index);
  size_t register_source(const std::string& name, std::string_view text);
  void load_chunk(lua_State* L, std::string_view text, const std::string& name);

  ScriptRunner& runner_;
  ScriptGame& game_;
  ScriptOutput& output_;
  lua_State* L_ = nullptr;
  // The thread that last called into the scene's functions: callbacks and terrain functions run
  // on it, as calls from there.
  lua_State* active_ = nullptr;
  size_t allocated_ = 0;
  uint64_t allocations_ = 0;
  uint64_t instructions_ = 0;
  uint64_t failing_allocation_ = 0;
  Context context_ = Context::scene;
  std::string pending_fault_;
  bool closing_ = false;
  // Runner file of every chunk, by its Lua source name ("@NAME").
  std::map<std::string, size_t> files_;
  std::vector<std::string> include_stack_;

  static void* allocate(void* user, void* block, size_t old_size, size_t new_size);
  void note_memory_place();
  std::string memory_place_;  // "FILE:LINE" where an allocation last failed
};

}  // namespace phys
