/*
 * Runs a Lua scene against the runner and the game. run registers the text as a source, loads it
 * and calls it in protected mode; the scene's functions come back through entry, note the calling
 * line with take_place and send host strings or script lines. While a command runs, the game may
 * call into Lua through run_callback and terrain_height; an error there is parked in
 * pending_fault_ and raised by raise_pending once the command has returned. active_ holds the Lua
 * thread such calls run on, and context_ limits what they may do.
 */
#include "tools/script/lua_scene.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#include <new>

#include "physics/float_trig.h"
#include "text/number_text.h"
#include "tools/script/file_text.h"
#include "tools/script/terrain_files.h"

namespace phys {
namespace {

// The metatable of a fault object: an error whose message already names its FILE:LINE.
constexpr const char* k_fault_meta = "phys fault";

// The pointer lies in the extra space in front of the Lua state. Lua copies the main thread's
// extra space into each new coroutine, so this works on any thread of the scene.
LuaScene& scene_of(lua_State* L) { return **static_cast<LuaScene**>(lua_getextraspace(L)); }

// Leaves a table {message} with the fault metatable on the stack. It allocates in Lua, so it can
// itself raise a memory error.
void push_fault(lua_State* L, std::string_view message) {
  lua_createtable(L, 1, 0);
  lua_pushlstring(L, message.data(), message.size());
  lua_rawseti(L, -2, 1);
  luaL_setmetatable(L, k_fault_meta);
}

// Compares metatables by identity, so a scene's own error table is not taken for a fault. The
// stack is left as it was on both ways out.
bool is_fault(lua_State* L, int index) {
  if (!lua_istable(L, index) || !lua_getmetatable(L, index)) return false;
  luaL_getmetatable(L, k_fault_meta);
  bool same = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  return same;
}

// The message of the error object on top of the stack.
std::string error_text(lua_State* L) {
  if (is_fault(L, -1)) {
    lua_rawgeti(L, -1, 1);
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
  }
  if (lua_type(L, -1) == LUA_TSTRING) return lua_tostring(L, -1);
  return std::string("an error object of type ") + luaL_typename(L, -1);
}

// The __tostring of a fault: a scene that catches one with pcall can print its message like an
// ordinary error.
int fault_text(lua_State* L) {
  lua_rawgeti(L, 1, 1);
  return 1;
}

using Method = int (LuaScene::*)(lua_State*);

// Calls a LuaScene function for Lua: a ScriptError of the runner (its message names the line) or a
// failed allocation becomes a Lua error, raised once the C++ frames are gone. Lua's own errors,
// C++ exceptions of the Lua build, pass through.
template <Method method>
int entry(lua_State* L) {
  std::string fault;
  if (scene_of(L).ended()) {
    push_fault(L, "the scene has ended");
    return lua_error(L);
  }
  try {
    return (scene_of(L).*method)(L);
  } catch (const ScriptError& error) {
    fault = error.message;
  } catch (const std::bad_alloc&) {
    fault = "not enough memory";
  } catch (const std::exception& error) {
    fault = error.what();
  }
  push_fault(L, fault);
  fault = {};
  return lua_error(L);
}

struct Function {
  const char* name;
  lua_CFunction function;
};

// Reads "A B C ..." cut at single blanks into exactly `count` tokens.
bool split_tokens(std::string_view text, std::string_view* tokens, size_t count) {
  // A blank must be missing at the last token and only there: for a count of 3, "1 2" fails at the
  // second token and "1 2 3 4" at the third. Two blanks in a row make an empty token, which is
  // refused too.
  for (size_t i = 0; i < count; ++i) {
    size_t blank = text.find(' ');
    if ((blank == std::string_view::npos) != (i + 1 == count)) return false;
    tokens[i] = text.substr(0, blank);
    if (tokens[i].empty()) return false;
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
  }
  return true;
}

bool whole_real(std::string_view token, double* value) {
  size_t used = 0;
  *value = parse_double(token, &used);
  return !token.empty() && used == token.size() && token[0] != ' ';
}

// A whole number of at most 18 digits (so that it cannot overflow), with an optional '-'.
bool whole_integer(std::string_view token, lua_Integer* value) {
  if (token.empty()) return false;
  size_t i = token[0] == '-' ? 1 : 0;
  // The first test refuses a lone "-", which has no digits after the sign.
  if (i == token.size() || token.size() - i > 18) return false;
  lua_Integer read = 0;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return false;
    read = read * 10 + (token[i] - '0');
  }
  *value = token[0] == '-' ? -read : read;
  return true;
}

// A reply helper's answer for a reply of another form.
int none(lua_State* L) {
  lua_pushnil(L);
  return 1;
}

}  // namespace

LuaScene::LuaScene(ScriptRunner& runner, ScriptGame& game, ScriptOutput& output,
                   uint64_t failing_allocation)
    : runner_(runner), game_(game), output_(output), failing_allocation_(failing_allocation) {
  L_ = lua_newstate(&LuaScene::allocate, this);
  if (!L_) throw std::bad_alloc();
  *static_cast<LuaScene**>(lua_getextraspace(L_)) = this;
  // Automatic collection is off; the count hook collects instead, at fixed steps of executed
  // instructions rather than when memory use happens to call for it.
  lua_gc(L_, LUA_GCSTOP);
  lua_sethook(L_, &LuaScene::count_hook, LUA_MASKCOUNT, k_collect_interval);
  // In a protected call: a failed allocation there is an error, not a panic.
  lua_pushcfunction(L_, [](lua_State* L) {
    scene_of(L).open_libraries();
    return 0;
  });
  if (lua_pcall(L_, 0, 0, 0) != LUA_OK) {
    // A constructor that throws runs no destructor, so the state is closed by hand.
    lua_close(L_);
    throw std::bad_alloc();
  }
}

LuaScene::~LuaScene() {
  // Set before lua_close, which runs the scene's __gc metamethods: those may still call scene
  // functions, and send and require_scene then raise an error instead of reaching the runner.
  closing_ = true;
  lua_close(L_);
}

// Lua's allocator, with allocated_ as the running sum of bytes held. Growth is granted only while
// it fits k_memory_budget, so allocated_ stays within the budget and the unsigned subtraction from
// it cannot wrap. When the request is refused, the old block stays valid and the sum is unchanged.
void* LuaScene::allocate(void* user, void* block, size_t old_size, size_t new_size) {
  auto* scene = static_cast<LuaScene*>(user);
  if (!block) old_size = 0;  // then it tells the kind of object
  if (new_size == 0) {
    std::free(block);
    scene->allocated_ -= old_size;
    return nullptr;
  }
  // Only requests that grow a block are counted, so shrinking and freeing do not shift which
  // allocation is made to fail.
  if (new_size > old_size && ++scene->allocations_ == scene->failing_allocation_) {
    scene->note_memory_place();
    return nullptr;
  }
  // Only the growth is weighed: a block going from 100 to 300 bytes needs 200 left in the budget.
  // The first comparison keeps a shrinking block from wrapping the difference.
  void* moved = new_size > old_size && new_size - old_size > k_memory_budget - scene->allocated_
                    ? nullptr
                    : std::realloc(block, new_size);
  if (!moved) {
    scene->note_memory_place();
    return nullptr;
  }
  scene->allocated_ = scene->allocated_ - old_size + new_size;
  return moved;
}

// The scene's line where memory ran out, for the message: Lua reports it without a place.
void LuaScene::note_memory_place() {
  // There may be no state yet, as lua_newstate already allocates before L_ is assigned.
  lua_State* L = active_ ? active_ : L_;
  if (!L) return;
  lua_Debug frame;
  for (int level = 0; lua_getstack(L, level, &frame); ++level) {
    lua_getinfo(L, "Sl", &frame);
    if (frame.currentline > 0 && files_.count(frame.source)) {
      // The chunk name begins with '@', Lua's mark for a file name; the + 1 leaves it out of the
      // message.
      memory_place_ = std::string(frame.source + 1) + ":" + std::to_string(frame.currentline);
      return;
    }
  }
}

// Runs after every k_collect_interval instructions of a thread, so the limit is noticed only at
// such a step. A scene that catches the error with pcall gets it again at the next step, since the
// count never goes back.
void LuaScene::count_hook(lua_State* L, ::lua_Debug*) {
  LuaScene& scene = scene_of(L);
  scene.instructions_ += k_collect_interval;
  if (scene.instructions_ > scene.instruction_limit) {
    luaL_error(L, "the scene stops after %I Lua instructions",
               static_cast<lua_Integer>(scene.instruction_limit));
  }
  lua_gc(L, LUA_GCCOLLECT);
}

void LuaScene::open_libraries() {
  lua_State* L = L_;
  const Function libraries[] = {
      {LUA_GNAME, luaopen_base},       {LUA_COLIBNAME, luaopen_coroutine},
      {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string},
      {LUA_MATHLIBNAME, luaopen_math}, {LUA_UTF8LIBNAME, luaopen_utf8},
  };
  for (const Function& library : libraries) {
    // The 1 makes the library a global as well; the call also leaves the library on the stack,
    // hence the pop.
    luaL_requiref(L, library.name, library.function, 1);
    lua_pop(L, 1);
  }
  luaL_newmetatable(L, k_fault_meta);
  lua_pushcfunction(L, fault_text);
  lua_setfield(L, -2, "__tostring");
  lua_pop(L, 1);

  // What reaches files, the clock, the allocator's figures or binary chunks goes; math keeps
  // what computes alike on every platform.
  const char* removed_globals[] = {"dofile", "loadfile", "collectgarbage", "warn"};
  for (const char* name : removed_globals) {
    lua_pushnil(L);
    lua_setglobal(L, name);
  }
  lua_getglobal(L, LUA_STRLIBNAME);
  for (const char* name : {"dump", "pack", "unpack", "packsize"}) {
    lua_pushnil(L);
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);
  lua_getglobal(L, LUA_MATHLIBNAME);
  for (const char* name : {"exp", "log", "tan", "asin", "acos", "atan"}) {
    lua_pushnil(L);
    lua_setfield(L, -2, name);
  }
  // The random generator starts from seed 0, and reseeding takes a seed.
  lua_getfield(L, -1, "randomseed");
  // One copy of Lua's own randomseed is called with 0 here; the other becomes the upvalue of the
  // closure that takes its place in math.
  lua_pushvalue(L, -1);
  lua_pushinteger(L, 0);
  lua_call(L, 1, 0);
  lua_pushcclosure(L, entry<&LuaScene::randomseed_function>, 1);
  lua_setfield(L, -2, "randomseed");
  lua_pushcfunction(L, entry<&LuaScene::sin_function>);
  lua_setfield(L, -2, "sin");
  lua_pushcfunction(L, entry<&LuaScene::cos_function>);
  lua_setfield(L, -2, "cos");
  lua_pop(L, 1);

  // Set after the libraries are opened, because "print" and "load" replace the base library's
  // functions of the same names.
  const Function globals[] = {
      {"phys", entry<&LuaScene::phys_function>},
      {"host", entry<&LuaScene::host_function>},
      {"reals", entry<&LuaScene::reals_function>},
      {"contact", entry<&LuaScene::contact_function>},
      {"id", entry<&LuaScene::id_function>},
      {"print", entry<&LuaScene::print_function>},
      {"load", entry<&LuaScene::load_function>},
      {"callback", entry<&LuaScene::callback_function>},
      {"unit", entry<&LuaScene::unit_function>},
      {"remove_unit", entry<&LuaScene::remove_unit_function>},
      {"show_unit", entry<&LuaScene::show_unit_function>},
      {"show_bone", entry<&LuaScene::show_bone_function>},
      {"null", entry<&LuaScene::null_function>},
      {"second", entry<&LuaScene::second_function>},
      {"snapshot", entry<&LuaScene::snapshot_function>},
      {"include", entry<&LuaScene::include_function>},
      {"mesh", entry<&LuaScene::mesh_function>},
  };
  for (const Function& global : globals) {
    lua_pushcfunction(L, global.function);
    lua_setglobal(L, global.name);
  }
  const Function terrain[] = {
      {"flat", entry<&LuaScene::terrain_flat_function>},
      {"plane", entry<&LuaScene::terrain_plane_function>},
      {"pgm", entry<&LuaScene::terrain_pgm_function>},
      {"noise", entry<&LuaScene::terrain_noise_function>},
      {"height", entry<&LuaScene::terrain_height_function>},
  };
  lua_createtable(L, 0, 5);
  for (const Function& function : terrain) {
    lua_pushcfunction(L, function.function);
    lua_setfield(L, -2, function.name);
  }
  lua_setglobal(L, "terrain");
}

// The key is the chunk name as Lua reports it in a frame, '@' included. A source has to be
// registered before its chunk runs, or take_place and message_handler find no line in it. Chunks
// made by load are not entered, so an error in one is placed at the nearest registered caller.
size_t LuaScene::register_source(const std::string& name, std::string_view text) {
  size_t file = runner_.add_source(name, std::string(text));
  files_["@" + name] = file;
  return file;
}

// Mode "t" refuses binary chunks. On failure Lua has left its message on the stack, and lua_error
// raises that.
void LuaScene::load_chunk(lua_State* L, std::string_view text, const std::string& name) {
  if (luaL_loadbufferx(L, text.data(), text.size(), ("@" + name).c_str(), "t") != LUA_OK) {
    lua_error(L);
  }
}

void LuaScene::run(std::string_view text, const std::string& name) {
  std::string source = lf_text(text);
  size_t file = register_source(name, source);
  // The scene itself opens the stack, under the same normalised form that include compares, so
  // including the scene from within is caught as well.
  include_stack_ = {std::filesystem::path(name).lexically_normal().generic_string()};
  // Gives the runner a place to name before the scene has made its first call.
  runner_.at_line(file, 1);
  lua_State* L = L_;
  // The stack is empty here, so the handler lands at index 1, which lua_pcall is told below. A
  // text that does not compile never reaches the handler; Lua's syntax message already names its
  // place.
  lua_pushcfunction(L, &LuaScene::message_handler);
  int status = luaL_loadbufferx(L, source.data(), source.size(), ("@" + name).c_str(), "t");
  if (status == LUA_OK) status = lua_pcall(L, 0, 0, 1);
  // The thread that called last may be collected from now on; what the game calls later (the
  // terrain, while pictures are made) runs on the main thread.
  active_ = nullptr;
  // The line held back in case the next was the same goes out now, however the scene ended.
  runner_.flush_notices();
  if (status == LUA_OK) {
    lua_settop(L, 0);
    return;
  }
  std::string message = error_text(L);
  // An error while naming an error can only be a failed allocation.
  if (status == LUA_ERRMEM || status == LUA_ERRERR) {
    message = "not enough memory";
    // The allocator's noted line is preferred, as the runner knows only the line of the last scene
    // call.
    message = (memory_place_.empty() ? runner_.where_now() : memory_place_) + ": " + message;
  }
  lua_settop(L, 0);
  throw ScriptError{message};
}

// Names an error by the line of the scene where it happened, unless it names one already.
int LuaScene::message_handler(lua_State* L) {
  if (is_fault(L, 1)) return 1;
  std::string message;
  if (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER) {
    message = lua_tostring(L, 1);
  } else if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
    message = lua_tostring(L, -1);
  } else {
    message = std::string("an error object of type ") + luaL_typename(L, 1);
  }
  LuaScene& scene = scene_of(L);
  lua_Debug frame;
  // Level 0 is this handler itself. The search goes outwards to the innermost frame of a
  // registered source, past C functions, which have no current line.
  for (int level = 1; lua_getstack(L, level, &frame); ++level) {
    lua_getinfo(L, "Sl", &frame);
    if (frame.currentline <= 0 || !scene.files_.count(frame.source)) continue;
    std::string name = frame.source + 1;
    std::string prefix = name + ":";
    bool named = message.compare(0, prefix.size(), prefix) == 0;
    if (named) {
      // Lua puts "FILE:LINE: " in front of many errors itself. "scene.lua:12: bad" has the file,
      // digits and ": ", and stays as it is; "scene.lua: bad" has no digits and gets the prefix.
      size_t i = prefix.size();
      while (i < message.size() && message[i] >= '0' && message[i] <= '9') ++i;
      named = i > prefix.size() && message.compare(i, 2, ": ") == 0;
    }
    if (!named) message = prefix + std::to_string(frame.currentline) + ": " + message;
    break;
  }
  // Becoming a fault keeps an outer handler from adding a second place when the error is raised
  // again.
  push_fault(L, message);
  return 1;
}

// Tells the runner which scene line is calling, taken from the innermost frame of a registered
// source, and makes L the thread on which callbacks of the coming command run. Without such a
// frame the runner's place stays as it was.
void LuaScene::take_place(lua_State* L) {
  active_ = L;
  lua_Debug frame;
  for (int level = 0; lua_getstack(L, level, &frame); ++level) {
    lua_getinfo(L, "Sl", &frame);
    if (frame.currentline <= 0) continue;
    auto found = files_.find(frame.source);
    if (found == files_.end()) continue;
    runner_.at_line(found->second, static_cast<size_t>(frame.currentline));
    return;
  }
}

// Guards the functions that change the scene or run script lines: they work only at the top level,
// not while the game is in the middle of a command. phys and host do not use it, because send has
// a looser rule that lets callbacks through.
void LuaScene::require_scene(lua_State* L, const char* what) {
  if (closing_) luaL_error(L, "%s: the scene has ended", what);
  if (context_ == Context::callback)
    luaL_error(L, "%s cannot run inside a collision callback", what);
  if (context_ == Context::terrain) luaL_error(L, "%s cannot run inside a terrain function", what);
}

// These names are pasted into script lines such as "@show bone 3 NAME", where a blank would start
// another word and a line end another line.
std::string LuaScene::word_arg(lua_State* L, int index) {
  size_t length;
  const char* text = luaL_checklstring(L, index, &length);
  std::string word(text, length);
  if (word.empty() || word.find_first_of(" \t\r\n") != std::string::npos) {
    luaL_argerror(L, index, "a name without blanks");
  }
  return word;
}

// Lua integers have 64 bits; without the range test the cast would turn 4294967296 into 0. Seeds
// and the value of second pass through here too.
uint32_t LuaScene::handle_arg(lua_State* L, int index) {
  lua_Integer value = luaL_checkinteger(L, index);
  if (value < 0 || value > lua_Integer(UINT32_MAX)) {
    luaL_argerror(L, index, "a handle from 0 to 4294967295");
  }
  return static_cast<uint32_t>(value);
}

// Sends one host string and returns its reply. The context decides the way: the top level goes
// through the runner, a callback straight to the game, and a terrain function is refused.
std::string LuaScene::send(lua_State* L, std::string_view host_string) {
  if (closing_) luaL_error(L, "the scene has ended");
  if (context_ == Context::terrain) {
    luaL_error(L,
               "no host string can be sent inside a terrain function (the plug-in is sampling "
               "the ground)");
  }
  take_place(L);
  std::string reply;
  if (context_ == Context::callback) {
    // Inside the collide pass: served there and then, as a callback's host string is.
    game_.call(host_string);
    reply = runner_.last_reply();
  } else {
    reply = runner_.send_line(host_string);
  }
  // Errors of callbacks and terrain functions that ran during the command surface here, at the
  // scene line that sent it.
  raise_pending(L);
  return reply;
}

void LuaScene::raise_pending(lua_State* L) {
  if (pending_fault_.empty()) return;
  push_fault(L, pending_fault_);
  // Cleared before raising, since nothing after lua_error runs, and callbacks and terrain
  // functions do nothing while a fault is pending.
  pending_fault_.clear();
  lua_error(L);
}

// Calls the function below its arguments with message_handler beneath both. With 5 values on the
// stack and 1 argument, the function is at 4; the handler goes in at 4 and moves it to 5. On
// success only the results are left in its place; on failure nothing is, and the message waits in
// pending_fault_.
bool LuaScene::protected_call(lua_State* L, int arguments, int results) {
  int base = lua_gettop(L) - arguments;  // the function's slot
  lua_pushcfunction(L, &LuaScene::message_handler);
  lua_insert(L, base);
  int status = lua_pcall(L, arguments, results, base);
  if (status != LUA_OK) {
    pending_fault_ = error_text(L);
    if (status == LUA_ERRMEM || status == LUA_ERRERR) {
      pending_fault_ = "not enough memory";
      pending_fault_ =
          (memory_place_.empty() ? runner_.where_now() : memory_place_) + ": " + pending_fault_;
    }
    lua_settop(L, base - 1);
    return false;
  }
  lua_remove(L, base);
  return true;
}

// Runs a scene function when the game calls a handle. No error may leave it, as its caller is not
// Lua, so failures go to pending_fault_. After a first fault the remaining callbacks are skipped
// until it has been raised, which keeps the first message.
void LuaScene::run_callback(int function, uint32_t handle) {
  if (!pending_fault_.empty() || closing_) return;
  lua_State* L = active_ ? active_ : L_;
  size_t file = runner_.current_file(), number = runner_.current_number();
  Context context = context_;
  context_ = Context::callback;
  try {
    lua_rawgeti(L, LUA_REGISTRYINDEX, function);
    lua_pushinteger(L, handle);
    protected_call(L, 1, 0);
  } catch (...) {
    pending_fault_ = runner_.where_now() + ": not enough memory";
  }
  context_ = context;
  // The callback may have sent host strings from a coroutine or another line, so thread and place
  // go back to those of the interrupted call.
  active_ = L;
  runner_.at_line(file, number);
}

// Asks a scene function for the ground's height. It has to return a number to its caller even
// after an error, so it gives 0 then and leaves the fault for raise_pending. Context and thread
// are put back as in run_callback, since a sample can be taken in the middle of a callback.
float LuaScene::terrain_height(int function, float x, float y) {
  if (!pending_fault_.empty() || closing_) return 0;
  lua_State* L = active_ ? active_ : L_;
  Context context = context_;
  context_ = Context::terrain;
  float height = 0;
  try {
    lua_rawgeti(L, LUA_REGISTRYINDEX, function);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    if (protected_call(L, 2, 1)) {
      int is_number = 0;
      // A string that reads as a number is accepted as well, by Lua's usual conversion.
      double value = lua_tonumberx(L, -1, &is_number);
      if (!is_number) {
        std::string type = luaL_typename(L, -1);
        lua_Debug defined;
        // The function has already returned, so no frame is left to name. It is fetched again for
        // lua_getinfo, whose '>' takes it off the stack, and the message names the line where it
        // is defined.
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        lua_getinfo(L, ">S", &defined);
        pending_fault_ = std::string(defined.short_src) + ":" +
                         std::to_string(defined.linedefined) + ": the terrain function gave " +
                         type + ", not a height";
      }
      height = static_cast<float>(value);
      lua_pop(L, 1);
    }
  } catch (...) {
    pending_fault_ = runner_.where_now() + ": not enough memory";
  }
  context_ = context;
  active_ = L;
  return height;
}

int LuaScene::phys_function(lua_State* L) {
  size_t length;
  const char* command = luaL_checklstring(L, 1, &length);
  // phys("update") sends "phys: update"; host sends its text unchanged.
  std::string host_string = "phys: ";
  host_string.append(command, length);
  std::string reply = send(L, host_string);
  lua_pushlstring(L, reply.data(), reply.size());
  return 1;
}

int LuaScene::host_function(lua_State* L) {
  size_t length;
  const char* text = luaL_checklstring(L, 1, &length);
  std::string reply = send(L, std::string_view(text, length));
  lua_pushlstring(L, reply.data(), reply.size());
  return 1;
}

int LuaScene::reals_function(lua_State* L) {
  size_t length;
  const char* text = luaL_checklstring(L, 1, &length);
  std::string_view tokens[3];
  double values[3];
  if (!split_tokens({text, length}, tokens, 3)) return none(L);
  // All three are read before anything is pushed, so the scene gets either three numbers or a
  // single nil: "1 2.5 -3" gives 1, 2.5 and -3, while "1 2" gives nil.
  for (int i = 0; i < 3; ++i) {
    if (!whole_real(tokens[i], &values[i])) return none(L);
  }
  for (double value : values) lua_pushnumber(L, value);
  return 3;
}

int LuaScene::contact_function(lua_State* L) {
  size_t length;
  const char* text = luaL_checklstring(L, 1, &length);
  std::string_view tokens[9];
  if (!split_tokens({text, length}, tokens, 9)) return none(L);
  lua_Integer bodies[2];
  double reals[7];
  for (int i = 0; i < 2; ++i) {
    if (!whole_integer(tokens[i], &bodies[i])) return none(L);
  }
  for (int i = 0; i < 7; ++i) {
    if (!whole_real(tokens[2 + i], &reals[i])) return none(L);
  }
  // The reply "4 7 0 0 1 0 0 1 0.25" becomes b1 = 4, b2 = 7, z = 1, nz = 1 and depth = 0.25, with
  // the other fields 0.
  lua_createtable(L, 0, 9);
  const char* body_names[] = {"b1", "b2"};
  for (int i = 0; i < 2; ++i) {
    lua_pushinteger(L, bodies[i]);
    lua_setfield(L, -2, body_names[i]);
  }
  const char* real_names[] = {"x", "y", "z", "nx", "ny", "nz", "depth"};
  for (int i = 0; i < 7; ++i) {
    lua_pushnumber(L, reals[i]);
    lua_setfield(L, -2, real_names[i]);
  }
  return 1;
}

int LuaScene::id_function(lua_State* L) {
  size_t length;
  const char* text = luaL_checklstring(L, 1, &length);
  lua_Integer value;
  if (length == 0 || !whole_integer({text, length}, &value)) return none(L);
  lua_pushinteger(L, value);
  return 1;
}

int LuaScene::print_function(lua_State* L) {
  int count = lua_gettop(L);
  std::string line;
  for (int i = 1; i <= count; ++i) {
    size_t length;
    // Uses a value's __tostring and pushes the text, which the pop below removes after it has been
    // copied.
    const char* text = luaL_tolstring(L, i, &length);
    if (i > 1) line += '\t';
    line.append(text, length);
    lua_pop(L, 1);
  }
  // Comes after the conversions, because a __tostring may itself call scene functions and move the
  // runner's place.
  take_place(L);
  output_.script_line(line);
  return 0;
}

// load(TEXT [, NAME [, MODE [, ENV]]]): text chunks only, whatever MODE says.
int LuaScene::load_function(lua_State* L) {
  size_t length;
  const char* text = luaL_checklstring(L, 1, &length);
  const char* name = luaL_optstring(L, 2, text);
  if (luaL_loadbufferx(L, text, length, name, "t") != LUA_OK) {
    // As with Lua's own load, a text that does not compile is not raised but returned as nil and
    // the message.
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
  }
  // Only an absent argument keeps the usual globals; an explicit nil is set as the environment.
  // The first upvalue of a loaded chunk is its _ENV.
  if (!lua_isnone(L, 4)) {
    lua_pushvalue(L, 4);
    if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
  }
  return 1;
}

int LuaScene::sin_function(lua_State* L) {
  float sine, cosine;
  // The angle is narrowed to a float and goes through float_sin_cos, not the C library, so the
  // result has float precision.
  float_sin_cos(static_cast<float>(luaL_checknumber(L, 1)), &sine, &cosine);
  lua_pushnumber(L, sine);
  return 1;
}

int LuaScene::cos_function(lua_State* L) {
  float sine, cosine;
  float_sin_cos(static_cast<float>(luaL_checknumber(L, 1)), &sine, &cosine);
  lua_pushnumber(L, cosine);
  return 1;
}

int LuaScene::randomseed_function(lua_State* L) {
  // A seed is required, because Lua's own randomseed picks a varying one when called without
  // arguments.
  lua_Integer first = luaL_checkinteger(L, 1);
  lua_Integer second = luaL_optinteger(L, 2, 0);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushinteger(L, first);
  lua_pushinteger(L, second);
  lua_call(L, 2, 0);
  return 0;
}

// callback(HANDLE, FUNCTION) or callback(HANDLE, HOST-STRING): what the handle runs when the
// plug-in calls it, after what it runs already.
int LuaScene::callback_function(lua_State* L) {
  uint32_t handle = handle_arg(L, 1);
  require_scene(L, "callback");
  take_place(L);
  if (lua_type(L, 2) == LUA_TSTRING) {
    size_t length;
    const char* text = lua_tolstring(L, 2, &length);
    std::string line(text, length);
    if (line.empty() || line.find_first_of("\r\n") != std::string::npos) {
      luaL_argerror(L, 2, "a host string of one line");
    }
    runner_.run_text("@callback " + std::to_string(handle) + " " + line);
    return 0;
  }
  luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_pushvalue(L, 2);
  // The registry reference keeps the function from being collected, as the game holds only its
  // number. The closure also keeps this, so the scene must outlive its use.
  int function = luaL_ref(L, LUA_REGISTRYINDEX);
  std::string error = game_.add_callback_function(
      handle, [this, function, handle] { run_callback(function, handle); });
  if (!error.empty()) luaL_error(L, "%s", error.c_str());
  return 0;
}

int LuaScene::terrain_flat_function(lua_State* L) {
  double height = luaL_checknumber(L, 1);
  require_scene(L, "terrain.flat");
  if (!std::isfinite(height)) luaL_argerror(L, 1, "a finite height");
  float at = static_cast<float>(height);
  // The height is captured by value, so sampling this ground never enters Lua; the same holds for
  // the plane.
  game_.set_terrain([at](float, float) { return at; });
  return 0;
}

int LuaScene::terrain_plane_function(lua_State* L) {
  double values[3];
  for (int i = 0; i < 3; ++i) {
    values[i] = luaL_checknumber(L, i + 1);
    if (!std::isfinite(values[i])) luaL_argerror(L, i + 1, "a finite number");
  }
  require_scene(L, "terrain.plane");
  float a = static_cast<float>(values[0]), b = static_cast<float>(values[1]),
        c = static_cast<float>(values[2]);
  // With a = 0.5, b = 0 and c = 10, the height at x = 20 is 20.
  game_.set_terrain([a, b, c](float x, float y) { return a * x + b * y + c; });
  return 0;
}

int LuaScene::terrain_pgm_function(lua_State* L) {
  std::string file = word_arg(L, 1);
  double scale = luaL_checknumber(L, 2);
  double cell = luaL_optnumber(L, 3, 32);
  if (!std::isfinite(scale) || scale <= 0) luaL_argerror(L, 2, "a positive finite scale");
  if (!std::isfinite(cell) || cell <= 0) luaL_argerror(L, 3, "a positive finite cell");
  require_scene(L, "terrain.pgm");
  take_place(L);
  std::string path = runner_.path_beside(file);
  std::string bytes;
  std::string reason = game_.read_file(path, &bytes);
  if (!reason.empty()) luaL_error(L, "cannot open %s: %s", path.c_str(), reason.c_str());
  std::string error;
  Terrain terrain =
      load_pgm_terrain(bytes, path, static_cast<float>(scale), static_cast<float>(cell), &error);
  // An empty Terrain is the loader's sign of failure, and error then holds the reason.
  if (!terrain) luaL_error(L, "%s", error.c_str());
  game_.set_terrain(std::move(terrain));
  return 0;
}

int LuaScene::terrain_noise_function(lua_State* L) {
  double amplitude = luaL_checknumber(L, 1);
  if (!std::isfinite(amplitude)) luaL_argerror(L, 1, "a finite amplitude");
  uint32_t seed = handle_arg(L, 2);
  require_scene(L, "terrain.noise");
  game_.set_terrain(noise_terrain(static_cast<float>(amplitude), seed));
  return 0;
}

// terrain.height(FUNCTION): the game's terrain is FUNCTION(x, y) in game units.
int LuaScene::terrain_height_function(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  require_scene(L, "terrain.height");
  lua_pushvalue(L, 1);
  int function = luaL_ref(L, LUA_REGISTRYINDEX);
  // Each sample enters Lua through terrain_height, where the scene's functions that send or change
  // anything are refused.
  game_.set_terrain([this, function](float x, float y) { return terrain_height(function, x, y); });
  return 0;
}

// unit(HANDLE, X, Y, {FIRST BONE NAMES...} [, {SECOND BONE NAMES...}])
int LuaScene::unit_function(lua_State* L) {
  uint32_t handle = handle_arg(L, 1);
  double x = luaL_checknumber(L, 2), y = luaL_checknumber(L, 3);
  if (!std::isfinite(x)) luaL_argerror(L, 2, "a finite number");
  if (!std::isfinite(y)) luaL_argerror(L, 3, "a finite number");
  luaL_checktype(L, 4, LUA_TTABLE);
  if (!lua_isnoneornil(L, 5)) luaL_checktype(L, 5, LUA_TTABLE);
  require_scene(L, "unit");
  std::vector<std::string> tables[2];
  for (int t = 0; t < 2; ++t) {
    // The second table may be left out, and the unit then has an empty second list.
    if (lua_isnoneornil(L, 4 + t)) continue;
    lua_Integer count = luaL_len(L, 4 + t);
    for (lua_Integer i = 1; i <= count; ++i) {
      lua_rawgeti(L, 4 + t, i);
      // word_arg copies the name, so the value can be popped right after.
      tables[t].push_back(word_arg(L, -1));
      lua_pop(L, 1);
    }
  }
  take_place(L);
  std::string error =
      game_.add_unit(handle, static_cast<float>(x), static_cast<float>(y), tables[0], tables[1]);
  if (!error.empty()) luaL_error(L, "%s", error.c_str());
  return 0;
}

int LuaScene::remove_unit_function(lua_State* L) {
  uint32_t handle = handle_arg(L, 1);
  require_scene(L, "remove_unit");
  std::string error = game_.remove_unit(handle);
  if (!error.empty()) luaL_error(L, "%s", error.c_str());
  return 0;
}

// show_unit(HANDLE): prints what "@show unit" prints and returns the unit's x and y.
int LuaScene::show_unit_function(lua_State* L) {
  uint32_t handle = handle_arg(L, 1);
  require_scene(L, "show_unit");
  take_place(L);
  runner_.run_text("@show unit " + std::to_string(handle));
  // Zeros stand for a position that the game does not fill in.
  float x = 0, y = 0;
  game_.unit_position(handle, &x, &y);
  lua_pushnumber(L, x);
  lua_pushnumber(L, y);
  return 2;
}

// show_bone(HANDLE, NAME): prints what "@show bone" prints and returns the seven fields.
int LuaScene::show_bone_function(lua_State* L) {
  uint32_t handle = handle_arg(L, 1);
  std::string bone = word_arg(L, 2);
  require_scene(L, "show_bone");
  take_place(L);
  runner_.run_text("@show bone " + std::to_string(handle) + " " + bone);
  float fields[7] = {};
  game_.bone_transform(handle, bone, fields);
  for (float field : fields) lua_pushnumber(L, field);
  return 7;
}

int LuaScene::null_function(lua_State* L) {
  require_scene(L, "null");
  take_place(L);
  runner_.run_text("@null");
  // The line may have run scene functions; their error is raised before the reply is looked at.
  raise_pending(L);
  std::string reply = runner_.last_reply();
  lua_pushlstring(L, reply.data(), reply.size());
  return 1;
}

int LuaScene::second_function(lua_State* L) {
  uint32_t value = handle_arg(L, 1);
  require_scene(L, "second");
  take_place(L);
  runner_.run_text("@second " + std::to_string(value));
  // "second V RESULT"
  std::string_view printed = output_.last_result;
  lua_Integer result = 0;
  // From "second 5 12" the part after the last blank, "12", is read; the result stays 0 when that
  // part is not a whole number.
  whole_integer(printed.substr(printed.rfind(' ') + 1), &result);
  lua_pushinteger(L, result);
  return 1;
}

int LuaScene::snapshot_function(lua_State* L) {
  std::string file = word_arg(L, 1);
  require_scene(L, "snapshot");
  take_place(L);
  runner_.run_text("@snapshot " + file);
  return 0;
}

// mesh(FILE.obj): loads the mesh as "@mesh" does and returns its mesh id (-1 when refused).
int LuaScene::mesh_function(lua_State* L) {
  std::string file = word_arg(L, 1);
  require_scene(L, "mesh");
  take_place(L);
  runner_.run_text("@mesh " + file);
  raise_pending(L);
  lua_Integer value = 0;
  const std::string& reply = runner_.last_reply();
  // A reply that is not a whole number reaches the scene as text, so a refusal in words is not
  // lost.
  if (!reply.empty() && whole_integer(reply, &value)) {
    lua_pushinteger(L, value);
  } else {
    lua_pushlstring(L, reply.data(), reply.size());
  }
  return 1;
}

// include(FILE): a Lua file runs here as a chunk of its own and returns what it returns; any
// other file runs as script lines, as "@include" runs them.
int LuaScene::include_function(lua_State* L) {
  std::string file = word_arg(L, 1);
  require_scene(L, "include");
  take_place(L);
  if (file.size() < 4 || file.compare(file.size() - 4, 4, ".lua") != 0) {
    runner_.run_text("@include " + file);
    raise_pending(L);
    return 0;
  }
  std::string path = runner_.path_beside(file);
  // Normalised, so that "a/../b.lua" and "b.lua" count as the same file.
  std::string key = std::filesystem::path(path).lexically_normal().generic_string();
  // Only files still running are refused; including the same file twice, one after the other, is
  // allowed.
  for (const std::string& open : include_stack_) {
    if (open == key) luaL_error(L, "%s includes itself", path.c_str());
  }
  std::string text;
  std::string reason = game_.read_file(path, &text);
  if (!reason.empty()) luaL_error(L, "cannot open %s: %s", path.c_str(), reason.c_str());
  text = lf_text(text);
  register_source(path, text);
  // Taken before the chunk is pushed. The call removes the chunk, so whatever lies above base
  // afterwards is what the file returned.
  int base = lua_gettop(L);
  load_chunk(L, text, path);
  // Pops the file on every way out, an error included; otherwise a scene that caught the error
  // could not include the file again.
  struct Open {
    std::vector<std::string>& stack;
    ~Open() { stack.pop_back(); }
  };
  include_stack_.push_back(key);
  // Made after the push, so a push that fails is not popped.
  Open open{include_stack_};
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - base;
}

}  // namespace phys
