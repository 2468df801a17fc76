// Loads Game.dll with the program and the plug-in beside it, sends commands, lets the plug-in go
// with FreeLibrary and sends more: the game's string function still jumps into the plug-in, so the
// plug-in must stay mapped and go on answering.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

#include "platform/game/game_dll.h"

namespace {

void print_result(void*, int depth, const char*, size_t, const char* result, size_t length) {
  if (depth == 0) std::printf("%.*s\n", static_cast<int>(length), result);
  std::fflush(stdout);
}

void send(const char* text) { game_call_string_function(text, std::strlen(text)); }

}  // namespace

int main() {
  // Binary mode: the plug-in's lines end in "\n" as they do on Linux.
  _setmode(_fileno(stdout), _O_BINARY);
  game_set_result_listener(&print_result, nullptr);
  wchar_t path[MAX_PATH];
  std::wstring full(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  std::wstring plugin_path = full.substr(0, full.find_last_of(L"\\/") + 1) + L"physics.dll";
  HMODULE plugin = LoadLibraryW(plugin_path.c_str());
  if (!plugin) return 1;
  send("phys: ver");
  if (!FreeLibrary(plugin)) return 1;
  std::printf("freed, %s\n", GetModuleHandleW(L"physics.dll") ? "still loaded" : "unloaded");
  std::fflush(stdout);
  send("phys: ver");
  send("not a command");
  return 0;
}
