// The plug-in's entry in the game process: finds Game.dll, fills the host operations, prints the
// banner and hooks the host's string function and its second native, one transaction each.
#include <windows.h>

#include <new>

#include "entry/attach_plugin.h"
#include "host/host_api.h"
#include "physics/physics_context.h"
#include "platform/detours/detours.h"

namespace phys {
namespace {

// The process's one context. It is placed in static storage at attach and never destroyed:
// nothing is undone when the process detaches the plug-in.
alignas(PhysicsContext) unsigned char g_context_storage[sizeof(PhysicsContext)];

// One transaction: a failed step aborts it, and the function it was for stays unhooked.
bool install_hook(void*, HookedFunction, void** trampoline, void* hook) {
  if (hook::DetourTransactionBegin() != 0) return false;
  if (hook::DetourUpdateThread(GetCurrentThread()) != 0 ||
      hook::DetourAttach(trampoline, hook) != 0 || hook::DetourTransactionCommit() != 0) {
    hook::DetourTransactionAbort();
    return false;
  }
  return true;
}

void attach_to_process() {
  const uintptr_t base = reinterpret_cast<uintptr_t>(GetModuleHandleW(L"Game.dll"));
  PhysicsContext* ctx = new (g_context_storage) PhysicsContext(make_host_api(base));
  attach_plugin(*ctx, install_hook, nullptr);
}

}  // namespace
}  // namespace phys

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  DisableThreadLibraryCalls(instance);
  try {
    phys::attach_to_process();
  } catch (...) {
    // Out of memory before the hooks were in place: the game goes on without the plug-in.
  }
  return TRUE;
}
