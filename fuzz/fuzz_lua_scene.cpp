// Lua scenes as a map maker writes them: the input runs as a Lua scene through physim's runner
// over the budgeted game with its files, with every function of a scene, callbacks and terrain
// functions in Lua. Every input must end without a fault of the scene, the runner, the game or
// the plug-in; a Lua error just ends the scene.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/budgeted_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  phys::run_fuzz_lua_scene(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
