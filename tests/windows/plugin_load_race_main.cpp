// Loads the plug-in while another thread calls Game.dll's string function without pause, so that
// the hook goes in under a running caller: every one of its calls must come back with the host's
// answer (the text is not a command), and after the load the plug-in answers commands.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <windows.h>

#include "platform/game/game_dll.h"

namespace {

std::atomic<bool> g_stop{false};
std::string g_result;
long g_calls = 0;
long g_wrong = 0;

void keep_result(void*, int depth, const char*, size_t, const char* result, size_t length) {
  if (depth == 0) g_result.assign(result, length);
}

DWORD WINAPI call_without_pause(void*) {
  static const char k_text[] = "not a command";
  while (!g_stop.load(std::memory_order_relaxed)) {
    game_call_string_function(k_text, sizeof k_text - 1);
    if (g_result != "host: not a command") ++g_wrong;
    ++g_calls;
  }
  return 0;
}

}  // namespace

int main() {
  game_set_result_listener(&keep_result, nullptr);
  HANDLE caller = CreateThread(nullptr, 0, &call_without_pause, nullptr, 0, nullptr);
  if (caller == nullptr) return 2;
  while (g_calls < 1000) SwitchToThread();
  wchar_t path[MAX_PATH];
  std::wstring full(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  const HMODULE plugin =
      LoadLibraryW((full.substr(0, full.find_last_of(L"\\/") + 1) + L"physics.dll").c_str());
  const long at_load = g_calls;
  while (g_calls < at_load + 1000) SwitchToThread();
  g_stop = true;
  WaitForSingleObject(caller, INFINITE);
  game_call_string_function("phys: ver", 9);
  std::printf("%s; %ld calls beside the load, %ld wrong; then \"phys: ver\" gives %s\n",
              plugin != nullptr ? "loaded" : "not loaded", g_calls, g_wrong, g_result.c_str());
  return plugin != nullptr && g_wrong == 0 && g_result == "concept-150924" ? 0 : 1;
}
