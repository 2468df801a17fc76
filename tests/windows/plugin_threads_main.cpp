// Two threads send host strings to the plug-in in Game.dll: the first to send a command is the one
// the plug-in serves, and every command of the other is refused with "wrong thread" and changes
// nothing, thousands of times over. The simulated game keeps its strings for one thread, so the
// two threads take turns at the string function (a lock around each call); which of them calls
// when is up to the scheduler.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

#include "platform/game/game_dll.h"

namespace {

CRITICAL_SECTION g_turn;
std::string g_result;  // the reply of the last call, under g_turn
long g_wrong = 0;
long g_sent = 0;

void keep_result(void*, int depth, const char*, size_t, const char* result, size_t length) {
  if (depth == 0) g_result.assign(result, length);
}

// Sends one host string and checks its reply.
void send(const char* text, const char* expected) {
  EnterCriticalSection(&g_turn);
  game_call_string_function(text, std::strlen(text));
  ++g_sent;
  const bool right = expected == nullptr || g_result == expected;
  if (!right && g_wrong++ < 10) std::printf("FAIL %s: %s\n", text, g_result.c_str());
  LeaveCriticalSection(&g_turn);
}

constexpr int k_rounds = 3000;

DWORD WINAPI other_thread(void*) {
  const char* const commands[] = {
      "phys: create_body 100", "phys: init", "phys: remove_body 1",
      "phys: update 0.02",     "phys: ver",  "phys: set_position 1 5 5 5"};
  for (int i = 0; i < k_rounds; ++i) {
    send(commands[i % std::size(commands)], "wrong thread");
    if (i % 7 == 0) send("not a command", "host: not a command");
  }
  return 0;
}

}  // namespace

int main() {
  InitializeCriticalSection(&g_turn);
  game_set_result_listener(&keep_result, nullptr);
  wchar_t path[MAX_PATH];
  std::wstring full(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  if (!LoadLibraryW((full.substr(0, full.find_last_of(L"\\/") + 1) + L"physics.dll").c_str())) {
    return 2;
  }
  send("phys: init", "ok");
  send("phys: create_body 1", "ok");
  HANDLE other = CreateThread(nullptr, 0, &other_thread, nullptr, 0, nullptr);
  if (other == nullptr) return 2;
  for (int i = 0; i < k_rounds; ++i) {
    send("phys: update 0.02", "ok");
    send("phys: get_position 1", nullptr);
  }
  WaitForSingleObject(other, INFINITE);
  send("phys: get_position 100", "not found");
  send("phys: ver", "concept-150924");
  std::printf("%ld host strings from two threads; %ld wrong replies\n", g_sent, g_wrong);
  return g_wrong == 0 ? 0 : 1;
}
