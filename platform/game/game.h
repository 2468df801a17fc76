// The simulated game: the least of Game.dll that the plug-in needs. Host strings, locations over a
// terrain, units with their models, script callbacks, the host's own string function and second
// native, each placed at its fixed offset from the module base.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/game/host_arena.h"
#include "platform/game/units.h"

namespace game {

using Handle = uint32_t;
// Terrain height in game units at game (x, y).
using Terrain = std::function<float(float x, float y)>;
using StringFunction = Handle (*)(Handle string);
using SecondFunction = uint32_t (*)(uint32_t value);

// A location made by the host's location operations.
struct Location {
  float x = 0, y = 0;
};

class Game {
 public:
  Game();
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // The game whose operations the fixed addresses serve (the newest one made).
  static Game& current();

  uintptr_t module_base() const { return code_.base(); }
  HostArena& arena() { return arena_; }
  // The units, whose records live in the arena.
  Units& units() { return units_; }

  // Host strings. A string made while a script call runs lives until the outermost call returns.
  Handle make_string(std::string_view text);
  const char* string_text(Handle string) const;

  // The entries through which scripts reach the string function and the second native. The
  // plug-in attaches to them as the Windows build hooks the real functions; the host's own code
  // stays reachable at base + offset.
  void attach_string_function(StringFunction hook) { string_entry_ = hook; }
  void attach_second_function(SecondFunction hook) { second_entry_ = hook; }

  // Calls the string function the way a map script does and returns the result's text. Every
  // result is also reported to on_result with the nesting depth of the call (0 for a script line).
  std::string call_string_function(std::string_view text);
  // The same with the handle 0, which names no string.
  std::string call_string_function_with_null();
  // The strings made so far, and their collection down to a mark, as the host does after a
  // script line (benchmarks that call the plug-in's dispatch directly collect by hand).
  size_t string_count() const { return strings_.size(); }
  void collect_strings(size_t mark) { strings_.resize(mark); }
  uint32_t call_second_function(uint32_t value);
  std::function<void(int depth, std::string_view text, std::string_view result)> on_result;

  // The terrain under every location; flat at 0 unless set.
  void set_terrain(Terrain terrain) { terrain_ = std::move(terrain); }
  float terrain_height(float x, float y) const { return terrain_(x, y); }
  std::vector<Location> locations;
  uint64_t location_moves = 0;
  uint64_t height_queries = 0;
  // Called on every location move when set (tests that watch the sampling order).
  std::function<void(float x, float y)> on_location_move;

  // What the game is doing, for the tests and host programs that watch the floating-point state
  // the plug-in calls the game in: a call of a hooked function (a script line's, a callback's)
  // begins or ends, or a host operation that the plug-in called begins or ends.
  enum class Event : uint8_t { call_begins, call_ends, operation_begins, operation_ends };
  std::function<void(Event event)> on_event;

  // Callback handles and what each one runs, in order: host strings, and functions of the program
  // that drives the game (a Lua scene's).
  void add_callback_line(Handle callback, std::string text);
  void add_callback_function(Handle callback, std::function<void()> run);
  uint64_t callbacks_run = 0;

  // The host's own functions, as a script sees them without the plug-in.
  static Handle own_string_function(Handle string);
  static uint32_t own_second_function(uint32_t value);

 private:
  friend struct Operations;
  friend class OperationWatch;
  std::string call_with_handle(Handle string, std::string_view text, size_t mark);
  void notify(Event event);
  CodeArea code_;
  HostArena arena_;
  Units units_{arena_};
  std::deque<std::string> strings_;
  StringFunction string_entry_;
  SecondFunction second_entry_;
  Terrain terrain_;
  // A host string to send, or (when `run` is set) a function to call.
  struct CallbackStep {
    std::string text;
    std::function<void()> run;
  };
  std::map<Handle, std::vector<CallbackStep>> callbacks_;
  int depth_ = 0;
  Game* previous_ = nullptr;
};

}  // namespace game
