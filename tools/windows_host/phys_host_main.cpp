// phys_host: the Windows host program. Game.dll is loaded with the program; the plug-in DLL is
// loaded next, the way the game loads it, and a physim script runs by calling the host's string
// function at its fixed address, printing what physim prints.
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <optional>
#include <string>
#include <windows.h>

#include "platform/game/game_dll.h"
#include "text/number_text.h"
#include "tools/script/runner_main.h"
#include "tools/windows_host/dll_game.h"

namespace {

constexpr const char* k_usage =
    "usage: phys_host [--diagnostics=stdout|stderr|off] [--strict] [--echo]\n"
    "                 [--unhookable-string-native] [--unhookable-second-native]\n"
    "                 [--behind FRONT] [--digest FILE] [SCRIPT | -]\n"
    "       phys_host --measure=CALLS\n"
    "Runs SCRIPT (standard input without one) through the physics plug-in DLL against Game.dll\n"
    "and prints each result on its own line, as physim does. --unhookable-string-native and\n"
    "--unhookable-second-native make that function's entry unmovable before the plug-in loads,\n"
    "so the plug-in cannot hook it. --behind runs the script FRONT first, printing nothing.\n"
    "--digest writes \"N DIGEST\" to FILE after the N-th update, the world's digest then.\n"
    "Every call of the plug-in is made with flush-to-zero, denormals-are-zero and rounding toward\n"
    "zero set (the x87 unit at 24-bit precision); the run fails when the plug-in does not give\n"
    "that state back. --measure times calls of the string function without and with the plug-in.\n";

// The plug-in DLL beside this program.
std::wstring plugin_path() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring full(path, length);
  return full.substr(0, full.find_last_of(L"\\/") + 1) + L"physics.dll";
}

using StringFunction = uint32_t(__cdecl*)(uint32_t string);

// Nanoseconds per call of `function` with `string`, over `calls` calls.
double time_calls(StringFunction function, uint32_t string, uint64_t calls) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (uint64_t i = 0; i < calls; ++i) function(string);
  QueryPerformanceCounter(&end);
  return 1e9 * static_cast<double>(end.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart) / static_cast<double>(calls);
}

// One call of the host's string function at base + offset: the host's own code before the plug-in
// is loaded, then through the hook, for a text the host answers and for the "ver" command.
int measure(uint64_t calls, phys::StdoutCapture& capture) {
  auto entry = reinterpret_cast<StringFunction>(
      reinterpret_cast<uintptr_t>(GetModuleHandleW(L"Game.dll")) + PHYS_GAME_STRING_NATIVE_OFFSET);
  const char host_text[] = "hello";
  const char command_text[] = "phys: ver";
  uint32_t host_string = game_make_string(host_text, sizeof host_text - 1);
  uint32_t command_string = game_make_string(command_text, sizeof command_text - 1);
  double own = time_calls(entry, host_string, calls);
  double own_direct = time_calls(&game_own_string_function, host_string, calls);
  if (!LoadLibraryW(plugin_path().c_str())) {
    std::fprintf(stderr, "phys_host: cannot load the plug-in\n");
    return 1;
  }
  capture.take();  // the banner
  double passed_on = time_calls(entry, host_string, calls);
  double command = time_calls(entry, command_string, calls);
  capture.take();
  char line[512];
  std::snprintf(line, sizeof line,
                "calls: %llu\n"
                "host function, called directly:         %8.1f ns\n"
                "host function at its entry, unhooked:   %8.1f ns\n"
                "hooked, passed on to the host function: %8.1f ns\n"
                "hooked, \"phys: ver\" round trip:         %8.1f ns\n",
                static_cast<unsigned long long>(calls), own_direct, own, passed_on, command);
  capture.write_original(line);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.substr(0, 10) == "--measure=") {
      size_t used = 0;
      double calls = phys::parse_float(arg.substr(10), &used);
      if (used != arg.size() - 10 || !(calls >= 1)) {
        std::fprintf(stderr, "phys_host: --measure needs a number of calls\n%s", k_usage);
        return 2;
      }
      phys::StdoutCapture capture;
      return measure(static_cast<uint64_t>(calls), capture);
    }
  }

  std::optional<phys::StdoutCapture> capture;
  phys::PluginLoad load{plugin_path()};
  phys::RunnerProgram program{
      "phys_host",
      k_usage,
      {
          {"--unhookable-string-native", false,
           [&load](std::string_view) { return load.string_unhookable = true; }},
          {"--unhookable-second-native", false,
           [&load](std::string_view) { return load.second_unhookable = true; }},
      },
      [&](phys::ScriptOutput& output, std::string* error) -> std::unique_ptr<phys::ScriptGame> {
        // Standard output is captured from before the plug-in loads, so its banner is caught too.
        capture.emplace();
        auto game = std::make_unique<phys::DllGame>(output, *capture, load, error);
        if (!error->empty()) return nullptr;
        return game;
      },
      [&capture](std::string_view text) {
        if (capture) {
          capture->write_original(text);
        } else {
          std::fwrite(text.data(), 1, text.size(), stdout);
        }
      },
  };
  return phys::run_runner_main(argc, argv, program);
}
