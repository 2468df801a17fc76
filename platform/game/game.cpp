/*
 * Plays the host for the plug-in. The constructor writes a jump at each fixed offset from the
 * module base, and each jump to a host operation leads to a static function that finds its game
 * through one shared pointer, so a game must exist before any operation is called. Scripts enter
 * the other way, through two replaceable entry pointers that start at the host's own functions.
 * String calls are counted by depth, reported to listeners, and followed by a trim of the string
 * table once the outermost one returns.
 */
#include "platform/game/game.h"

#include <cstring>
#include <stdexcept>

namespace game {
namespace {

// Each game saves the pointer it found here and its destructor puts that back, so games must be
// destroyed in the reverse order of their making.
Game* g_current = nullptr;

// The offsets of Game.dll's operations; the area must reach past the last one.
constexpr uint32_t k_string_to_text = 0x4C4630;
constexpr uint32_t k_text_to_string = 0x3BAA20;
constexpr uint32_t k_handle_to_object = 0x3BDCB0;
constexpr uint32_t k_location_create = 0x3D03B0;
constexpr uint32_t k_location_move = 0x3C0DF0;
constexpr uint32_t k_location_get_z = 0x3C0E50;
constexpr uint32_t k_unit_set_x = 0x3C5970;
constexpr uint32_t k_unit_set_y = 0x3C59E0;
constexpr uint32_t k_callback_run = 0x3C3F40;
constexpr uint32_t k_string_native = 0x3BACF0;
constexpr uint32_t k_second_native = 0x3C1C40;
// The highest offset, 0x4C4630, leaves 0xB9D0 bytes for the jump written there. The Windows filler
// repeats this size as a literal of its own, so the two must change together.
constexpr size_t k_code_size = 0x4D0000;

}  // namespace

// Tells the game's watcher that a host operation runs, for as long as it runs.
class OperationWatch {
 public:
  explicit OperationWatch(Game& game) : game_(game) { game_.notify(Game::Event::operation_begins); }
  // Runs on early returns and exceptions too, so begin and end events stay paired. A watcher must
  // not throw from the end event, because destructors are noexcept by default.
  ~OperationWatch() { game_.notify(Game::Event::operation_ends); }
  Game& game() { return game_; }

 private:
  Game& game_;
};

// The host operations as the plug-in calls them; each works on the current game.
struct Operations {
  static const char* PHYS_GAME_REGISTER_CALL string_to_text(Handle string) {
    OperationWatch watch(Game::current());
    // The pointer leads into the game's string table. Appending to a deque does not move its
    // elements, so it holds while more strings are made and ends when the string is collected.
    return watch.game().string_text(string);
  }
  static Handle PHYS_GAME_REGISTER_CALL text_to_string(const char* text) {
    OperationWatch watch(Game::current());
    return watch.game().make_string(text);
  }
  static uint32_t PHYS_GAME_REGISTER_CALL handle_to_object(Handle unit) {
    OperationWatch watch(Game::current());
    return watch.game().units().handle_to_object(unit);
  }
  static Handle location_create(float* x, float* y) {
    OperationWatch watch(Game::current());
    Game& game = watch.game();
    game.locations.push_back({*x, *y});
    // The handle is the count after the append: the first location gets 1, which leaves 0 free to
    // mean no location.
    return static_cast<Handle>(game.locations.size());
  }
  static void location_move(Handle location, float* x, float* y) {
    OperationWatch watch(Game::current());
    Game& game = watch.game();
    // Counting and reporting come before the handle check, so moves of unknown locations are seen
    // as well.
    ++game.location_moves;
    if (game.on_location_move) game.on_location_move(*x, *y);
    if (location == 0 || location > game.locations.size()) return;
    game.locations[location - 1] = {*x, *y};
  }
  static uint32_t location_get_z(Handle location) {
    OperationWatch watch(Game::current());
    Game& game = watch.game();
    ++game.height_queries;
    float height = 0;
    if (location != 0 && location <= game.locations.size()) {
      const Location& at = game.locations[location - 1];
      height = game.terrain_height(at.x, at.y);
    }
    // The height is returned as the bit pattern of a float in an integer: 1.0 comes back as
    // 0x3F800000. An unknown location yields the bits of 0.
    uint32_t bits;
    std::memcpy(&bits, &height, sizeof bits);
    return bits;
  }
  static void unit_set_x(Handle unit, float* x) {
    OperationWatch watch(Game::current());
    watch.game().units().set_x(unit, *x);
  }
  static void unit_set_y(Handle unit, float* y) {
    OperationWatch watch(Game::current());
    watch.game().units().set_y(unit, *y);
  }
  static void callback_run(Handle callback) {
    OperationWatch watch(Game::current());
    Game& game = watch.game();
    ++game.callbacks_run;
    auto found = game.callbacks_.find(callback);
    if (found == game.callbacks_.end()) return;
    // A callback may register more lines while it runs; it runs the ones it had when it started.
    std::vector<Game::CallbackStep> steps = found->second;
    for (const Game::CallbackStep& step : steps) {
      if (step.run) {
        step.run();
      } else {
        // Goes through the same entry as a script line. Inside a running call it is reported at
        // depth 1 or more and its strings wait for the outermost call; otherwise they are
        // collected after each step.
        game.call_string_function(step.text);
      }
    }
  }
};

Game::Game()
    : code_(k_code_size),
      string_entry_(own_string_function),
      second_entry_(own_second_function),
      terrain_([](float, float) { return 0.0f; }),
      previous_(g_current) {
  code_.place_jump(k_string_to_text, reinterpret_cast<const void*>(&Operations::string_to_text));
  code_.place_jump(k_text_to_string, reinterpret_cast<const void*>(&Operations::text_to_string));
  code_.place_jump(k_handle_to_object,
                   reinterpret_cast<const void*>(&Operations::handle_to_object));
  code_.place_jump(k_location_create, reinterpret_cast<const void*>(&Operations::location_create));
  code_.place_jump(k_location_move, reinterpret_cast<const void*>(&Operations::location_move));
  code_.place_jump(k_location_get_z, reinterpret_cast<const void*>(&Operations::location_get_z));
  code_.place_jump(k_unit_set_x, reinterpret_cast<const void*>(&Operations::unit_set_x));
  code_.place_jump(k_unit_set_y, reinterpret_cast<const void*>(&Operations::unit_set_y));
  code_.place_jump(k_callback_run, reinterpret_cast<const void*>(&Operations::callback_run));
  code_.place_jump(k_string_native, reinterpret_cast<const void*>(&own_string_function));
  code_.place_jump(k_second_native, reinterpret_cast<const void*>(&own_second_function));
#ifdef _WIN32
  // The plug-in hooks these two by patching their code, so script calls go through base + offset.
  string_entry_ = reinterpret_cast<StringFunction>(code_.base() + k_string_native);
  second_entry_ = reinterpret_cast<SecondFunction>(code_.base() + k_second_native);
#endif
  strings_.emplace_back();  // handle 0 is no string
  // Published last, so a constructor that throws while placing jumps leaves the former game
  // current.
  g_current = this;
}

Game::~Game() { g_current = previous_; }

Game& Game::current() {
  if (!g_current) throw std::logic_error("no simulated game");
  return *g_current;
}

// A handle is an index into the table. Slot 0 is filled by the constructor, so no string made here
// gets handle 0.
Handle Game::make_string(std::string_view text) {
  strings_.emplace_back(text);
  return static_cast<Handle>(strings_.size() - 1);
}

// A handle past the end of the table gets a literal, so the result is never null.
const char* Game::string_text(Handle string) const {
  return string < strings_.size() ? strings_[string].c_str() : "";
}

std::string Game::call_string_function(std::string_view text) {
  // Taken before the argument is made, so that the argument is collected too. With only slot 0 in
  // use the mark is 1, the argument gets handle 1, the host's own answer handle 2, and the trim
  // drops both.
  size_t mark = strings_.size();
  return call_with_handle(make_string(text), text, mark);
}

std::string Game::call_string_function_with_null() {
  return call_with_handle(0, {}, strings_.size());
}

// `mark` is the number of strings before the call's own: a script line's strings go after it.
std::string Game::call_with_handle(Handle string, std::string_view text, size_t mark) {
  ++depth_;
  notify(Event::call_begins);
  Handle result = string_entry_(string);
  notify(Event::call_ends);
  --depth_;
  // Copied out of the table because the trim below may destroy the string that the handle names.
  std::string reply = string_text(result);
  if (on_result) on_result(depth_, text, reply);
  // The host collects the strings of a script line once the line has run.
  if (depth_ == 0) strings_.resize(mark);
  return reply;
}

// Leaves the depth alone, so a string call made inside it counts as a script line unless another
// string call is already running.
uint32_t Game::call_second_function(uint32_t value) {
  notify(Event::call_begins);
  uint32_t result = second_entry_(value);
  notify(Event::call_ends);
  return result;
}

void Game::notify(Event event) {
  if (on_event) on_event(event);
}

void Game::add_callback_line(Handle callback, std::string text) {
  callbacks_[callback].push_back({std::move(text), nullptr});
}

// `run` must hold a function: an empty one would make callback_run treat the step as a text line.
void Game::add_callback_function(Handle callback, std::function<void()> run) {
  callbacks_[callback].push_back({{}, std::move(run)});
}

// Static, as the entry is a plain function pointer without an object. The text "abc" is answered
// with a new string, "host: abc".
Handle Game::own_string_function(Handle string) {
  Game& game = current();
  return game.make_string(std::string("host: ") + game.string_text(string));
}

// Unsigned arithmetic wraps: 5 gives 16, and 0x55555555 gives 0.
uint32_t Game::own_second_function(uint32_t value) { return value * 3u + 1u; }

}  // namespace game
