// Loads the plug-in DLL beside this program into a process that has no Game.dll, starts and ends a
// thread while it is loaded, and unloads it: the banner and the one diagnostic line come once, at
// load, and nothing is printed for the thread or at unload.
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace {

DWORD WINAPI idle_thread(void*) { return 0; }

}  // namespace

int main() {
  // Binary mode: the plug-in's lines end in "\n" as they do on Linux.
  _setmode(_fileno(stdout), _O_BINARY);
  wchar_t path[MAX_PATH];
  std::wstring full(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  std::wstring plugin = full.substr(0, full.find_last_of(L"\\/") + 1) + L"physics.dll";
  HMODULE module = LoadLibraryW(plugin.c_str());
  if (!module) return 1;
  std::fputs("loaded\n", stdout);
  std::fflush(stdout);
  HANDLE thread = CreateThread(nullptr, 0, &idle_thread, nullptr, 0, nullptr);
  if (!thread) return 1;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  if (!FreeLibrary(module)) return 1;
  std::fputs("unloaded\n", stdout);
  return 0;
}
