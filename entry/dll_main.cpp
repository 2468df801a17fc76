// The plug-in's entry in the game process: finds Game.dll, fills the host operations, prints the
// banner and hooks the host's string function and its second native, one transaction each; once a
// hook is in place, pins the plug-in in the process.
#include <new>
#include <windows.h>

#include "entry/attach_plugin.h"
#include "host/host_api.h"
#include "physics/physics_context.h"
#include "platform/detours/detours.h"

namespace phys {
namespace {

// The process's one context. It is placed in static storage at attach and never destroyed:
// nothing is undone when the process detaches the plug-in.
alignas(PhysicsContext) unsigned char g_context_storage[sizeof(PhysicsContext)];

// One transaction: a failed step aborts it, and the function it was for stays unhooked. Counts
// the hooks put in place in *installed.
bool install_hook(void* installed, HookedFunction, void** trampoline, void* hook) {
  if (hook::DetourTransactionBegin() != 0) return false;
  if (hook::DetourUpdateThread(GetCurrentThread()) != 0 ||
      hook::DetourAttach(trampoline, hook) != 0 || hook::DetourTransactionCommit() != 0) {
    hook::DetourTransactionAbort();
    return false;
  }
  ++*static_cast<int*>(installed);
  return true;
}

void attach_to_process(HINSTANCE instance) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(GetModuleHandleW(L"Game.dll"));
  PhysicsContext* ctx = new (g_context_storage) PhysicsContext(make_host_api(base));
  int installed = 0;
  attach_plugin(*ctx, install_hook, &installed);
  if (installed > 0) {
    // The game's hooked functions now jump into this module and hooks are never removed: a
    // FreeLibrary must not unmap it. Without a hook the plug-in may go as it came.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(instance), &self);
  }
}

}  // namespace
}  // namespace phys

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  // Reports failure and changes nothing: the C runtime's TLS callbacks need every thread's
  // notifications (docs/ARCHITECTURE.md, the Windows build). Thread notifications return above.
  DisableThreadLibraryCalls(instance);
  try {
    phys::attach_to_process(instance);
  } catch (...) {
    // Out of memory before the hooks were in place: the game goes on without the plug-in.
  }
  return TRUE;
}
