// physim scripts as a map maker writes them: the input runs through physim's ScriptRunner with
// every directive, heredocs, any line ends, and the files a script may name (heightmaps, a mesh,
// scripts that include each other) held in memory; @snapshot draws its picture into memory. Every
// input must end without a fault of the runner, the game, the pictures or the plug-in.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/budgeted_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  phys::run_fuzz_script(std::string_view(reinterpret_cast<const char*>(data), size), true);
  return 0;
}
