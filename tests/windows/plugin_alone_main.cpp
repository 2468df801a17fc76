// Loads the plug-in DLL beside this program into a process that has no Game.dll.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  // Binary mode: the plug-in's lines end in "\n" as they do on Linux.
  _setmode(_fileno(stdout), _O_BINARY);
  wchar_t path[MAX_PATH];
  std::wstring full(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  std::wstring plugin = full.substr(0, full.find_last_of(L"\\/") + 1) + L"physics.dll";
  if (!LoadLibraryW(plugin.c_str())) return 1;
  std::fputs("loaded\n", stdout);
  return 0;
}
