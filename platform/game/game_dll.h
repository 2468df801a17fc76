// The exports of the simulated game built as Game.dll: what a host program needs to drive it. A
// plain C interface, so that no C++ object crosses between the modules.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef PHYS_GAME_DLL_BUILD
#define PHYS_GAME_EXPORT extern "C" __declspec(dllexport)
#else
#define PHYS_GAME_EXPORT extern "C" __declspec(dllimport)
#endif

// Receives every result of the string function with the nesting depth of its call (0 for a
// script line) and the text of the host string it answers.
typedef void (*GameResultListener)(void* user, int depth, const char* text, size_t text_length,
                                   const char* result, size_t length);
// Terrain height in game units at game (x, y).
typedef float (*GameTerrainHeight)(void* user, float x, float y);

// The fixed offset of the host's string function, the one the plug-in hooks.
#define PHYS_GAME_STRING_NATIVE_OFFSET 0x3BACF0u
#define PHYS_GAME_SECOND_NATIVE_OFFSET 0x3C1C40u

PHYS_GAME_EXPORT void game_set_result_listener(GameResultListener listener, void* user);

// Receives what the game does, as the values of game::Game::Event: a call of a hooked function
// begins (0) or ends (1), a host operation that the plug-in called begins (2) or ends (3).
typedef void (*GameEventListener)(void* user, int event);
PHYS_GAME_EXPORT void game_set_event_listener(GameEventListener listener, void* user);

// Calls the string function at base + its offset with a new host string, as a map script does.
PHYS_GAME_EXPORT void game_call_string_function(const char* text, size_t length);
// The same with the handle 0 (no string).
PHYS_GAME_EXPORT void game_call_string_function_with_null(void);
// Calls the second native at base + its offset.
PHYS_GAME_EXPORT uint32_t game_call_second_function(uint32_t value);

// A host string that lives until the game ends, and the host's own string function unhooked (for
// measuring calls).
PHYS_GAME_EXPORT uint32_t game_make_string(const char* text, size_t length);
PHYS_GAME_EXPORT uint32_t game_own_string_function(uint32_t string);

// Set-up of the scripts. `height` and `user` must stay valid while the game runs.
PHYS_GAME_EXPORT void game_set_terrain(GameTerrainHeight height, void* user);
PHYS_GAME_EXPORT void game_add_callback_line(uint32_t callback, const char* text, size_t length);
// Makes the callback handle call `run` with `user`, after what it already runs.
typedef void (*GameCallbackFunction)(void* user);
PHYS_GAME_EXPORT void game_add_callback_function(uint32_t callback, GameCallbackFunction run,
                                                 void* user);

// Units. Each returns 0 on success, or writes why not into `error` (NUL-terminated, cut to
// `error_size`) and returns 1. Bone names are given NUL-separated, `count` of them.
PHYS_GAME_EXPORT int game_add_unit(uint32_t unit, float x, float y, const char* first_names,
                                   size_t first_count, const char* second_names,
                                   size_t second_count, char* error, size_t error_size);
PHYS_GAME_EXPORT int game_remove_unit(uint32_t unit);
PHYS_GAME_EXPORT int game_unit_position(uint32_t unit, float* x, float* y);
// The bone's transform: x, y, z, rotation x, y, z, w. 1 when the unit is unknown, 2 when the bone.
PHYS_GAME_EXPORT int game_bone_transform(uint32_t unit, const char* bone, float* fields);

// Rewrites the entry of the string function or the second native (given by its offset) as code
// that the hook layer cannot move (a short jump over a `ret`), still answering as before. For the
// tests that a failed hook leaves the other working. 0 on success, 1 for another offset.
PHYS_GAME_EXPORT int game_make_native_unhookable(uint32_t offset);
