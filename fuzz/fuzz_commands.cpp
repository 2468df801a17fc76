// Command sequences against one simulated game: the input is a physim script, run by physim's own
// ScriptRunner, in which files are missing and pictures are not drawn, so the fuzzer's effort
// goes into the commands and the callbacks, heredocs and repeats around them. "init" is sent
// first, so every input starts from a fresh world. Beyond the sanitizers, the game checks what
// must hold after every command: no collide pass is left open and no removal is left waiting.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/budgeted_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  phys::run_fuzz_script(std::string_view(reinterpret_cast<const char*>(data), size), false);
  return 0;
}
