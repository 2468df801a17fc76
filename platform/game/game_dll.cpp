// Game.dll: the simulated game as a Windows module. It makes its one game when the process loads
// it, which places every host operation at base + offset inside the module's own code section.
#ifdef _WIN32

#include "platform/game/game_dll.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <windows.h>

#include "platform/game/game.h"

namespace {

// Set once, at process attach. The exports use it unchecked, which holds because a failed set-up
// makes DllMain refuse the load.
game::Game* g_game = nullptr;

// Splits `count` names that lie back to back, each ended by a NUL. For "head" and "arm" the second
// starts at offset 5, the first's size plus one. With a count of 0 the pointer is never read.
std::vector<std::string> names_of(const char* names, size_t count) {
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) {
    out.emplace_back(names);
    names += out.back().size() + 1;
  }
  return out;
}

void copy_error(const char* text, char* error, size_t error_size) {
  // Without this return, error_size - 1 would wrap to a huge length. With a size of 4, the text
  // "bad unit" is cut to "bad" and its NUL.
  if (error_size == 0) return;
  size_t length = std::min(std::strlen(text), error_size - 1);
  std::memcpy(error, text, length);
  error[length] = '\0';
}

}  // namespace

// Nothing that a script does may unwind out of the module, so every export that can fail catches.
PHYS_GAME_EXPORT void game_set_result_listener(GameResultListener listener, void* user) {
  // The lengths travel with the pointers because a string_view need not end in a NUL. The result
  // points into a local copy, so a listener must copy what it wants to keep. A null listener turns
  // reporting off.
  g_game->on_result = [listener, user](int depth, std::string_view text, std::string_view result) {
    if (listener) listener(user, depth, text.data(), text.size(), result.data(), result.size());
  };
}

PHYS_GAME_EXPORT void game_set_event_listener(GameEventListener listener, void* user) {
  g_game->on_event = [listener, user](game::Game::Event event) {
    // The enum's numeric values are part of the C interface, so reordering Event would change what
    // host programs receive.
    if (listener) listener(user, static_cast<int>(event));
  };
}

// The answer is not returned; it reaches the host program through the result listener.
PHYS_GAME_EXPORT void game_call_string_function(const char* text, size_t length) {
  try {
    g_game->call_string_function(std::string_view(text, length));
  } catch (...) {
  }
}

PHYS_GAME_EXPORT void game_call_string_function_with_null() {
  try {
    g_game->call_string_function_with_null();
  } catch (...) {
  }
}

PHYS_GAME_EXPORT uint32_t game_call_second_function(uint32_t value) {
  return g_game->call_second_function(value);
}

// A string made between script lines lies below every later call's mark and so survives their
// trims; one made during a line goes with it. A failure returns 0, the handle of no string.
PHYS_GAME_EXPORT uint32_t game_make_string(const char* text, size_t length) {
  try {
    return g_game->make_string(std::string_view(text, length));
  } catch (...) {
    return 0;
  }
}

PHYS_GAME_EXPORT uint32_t game_own_string_function(uint32_t string) {
  try {
    // Calls the function directly instead of through base + offset, so a hook patched in there
    // does not run.
    return game::Game::own_string_function(string);
  } catch (...) {
    return 0;
  }
}

PHYS_GAME_EXPORT void game_set_terrain(GameTerrainHeight height, void* user) {
  // Called for each height query on a known location, so `height` must not be null.
  g_game->set_terrain([height, user](float x, float y) { return height(user, x, y); });
}

PHYS_GAME_EXPORT void game_add_callback_line(uint32_t callback, const char* text, size_t length) {
  try {
    g_game->add_callback_line(callback, std::string(text, length));
  } catch (...) {
  }
}

PHYS_GAME_EXPORT void game_add_callback_function(uint32_t callback, GameCallbackFunction run,
                                                 void* user) {
  try {
    // Only the two pointers are captured, so whatever `user` points to must live as long as the
    // callback can run.
    g_game->add_callback_function(callback, [run, user] { run(user); });
  } catch (...) {
  }
}

PHYS_GAME_EXPORT int game_add_unit(uint32_t unit, float x, float y, const char* first_names,
                                   size_t first_count, const char* second_names,
                                   size_t second_count, char* error, size_t error_size) {
  try {
    g_game->units().add(unit, x, y, names_of(first_names, first_count),
                        names_of(second_names, second_count));
    return 0;
  } catch (const std::exception& failure) {
    // The message belongs to the exception, which ends with this handler, so it is copied into the
    // caller's buffer.
    copy_error(failure.what(), error, error_size);
    return 1;
  }
}

PHYS_GAME_EXPORT int game_remove_unit(uint32_t unit) {
  if (!g_game->units().find(unit)) return 1;
  g_game->units().remove(unit);
  return 0;
}

PHYS_GAME_EXPORT int game_unit_position(uint32_t unit, float* x, float* y) {
  const game::Unit* found = g_game->units().find(unit);
  if (!found) return 1;
  *x = found->x;
  *y = found->y;
  return 0;
}

PHYS_GAME_EXPORT int game_bone_transform(uint32_t unit, const char* bone, float* fields) {
  // Checked before the bone, so a result of 2 means that the unit exists. On either failure
  // `fields` is left untouched.
  if (!g_game->units().find(unit)) return 1;
  game::BoneTransformFields transform;
  if (!g_game->units().bone_transform(unit, bone, &transform)) return 2;
  // Spelling out the order keeps the interface independent of the struct's layout. The caller's
  // buffer needs room for seven floats.
  const float values[7] = {transform.x,  transform.y,  transform.z, transform.rx,
                           transform.ry, transform.rz, transform.rw};
  std::memcpy(fields, values, sizeof values);
  return 0;
}

PHYS_GAME_EXPORT int game_make_native_unhookable(uint32_t offset) {
  // jmp short +1 (over the ret); ret; push ebp; mov ebp, esp; pop ebp; jmp rel32 own function.
  // The hook layer refuses it: control leaves the first instruction before 5 bytes are covered.
  uintptr_t own = 0;
  if (offset == PHYS_GAME_STRING_NATIVE_OFFSET) {
    own = reinterpret_cast<uintptr_t>(&game::Game::own_string_function);
  } else if (offset == PHYS_GAME_SECOND_NATIVE_OFFSET) {
    own = reinterpret_cast<uintptr_t>(&game::Game::own_second_function);
  } else {
    return 1;
  }
  // The short jump ends at byte 2 and skips one, landing on the push at byte 3. The last four
  // bytes are the rel32, filled in below. These 12 bytes replace the 9 that place_jump wrote and
  // run 3 into the filler.
  uint8_t code[12] = {0xEB, 0x01, 0xC3, 0x55, 0x8B, 0xEC, 0x5D, 0xE9};
  auto* at = reinterpret_cast<uint8_t*>(g_game->module_base() + offset);
  // A rel32 counts from the end of its jump, here at + 12. With the entry at 0x1000 and the
  // function at 0x2000 it is 0xFF4; a target lower in memory works through unsigned wrap-around.
  const uint32_t relative =
      static_cast<uint32_t>(own) - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at + 12));
  std::memcpy(code + 8, &relative, sizeof relative);
  DWORD old = 0;
  // Code pages are not writable, so they are opened for the copy and then given their old
  // protection back. If opening fails, nothing has been written.
  if (!VirtualProtect(at, sizeof code, PAGE_EXECUTE_READWRITE, &old)) return 1;
  std::memcpy(at, code, sizeof code);
  VirtualProtect(at, sizeof code, old, &old);
  FlushInstructionCache(GetCurrentProcess(), at, sizeof code);
  return 0;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // Thread notices and detach need no work; only the first load builds the game.
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  try {
    // The game lives as long as the process; it is never torn down at detach.
    g_game = new game::Game();
  } catch (const std::exception& failure) {
    OutputDebugStringA(failure.what());
    // Returning FALSE at process attach makes Windows fail the load, so no export can be called
    // without a game.
    return FALSE;
  }
  return TRUE;
}

#endif  // _WIN32
