// Attaching the plug-in to a host: the same steps for the Windows DLL in the game process and for
// the simulated session of the tests and tools; only the way a hook is put in place differs.
#pragma once

namespace phys {

struct PhysicsContext;

// The two host functions the plug-in hooks.
enum class HookedFunction { string_native, second_native };

// Puts `hook` in place of the host function `which`, leaving in *trampoline a way to the host's
// own code. True when the hook is in place.
using InstallHook = bool (*)(void* user, HookedFunction which, void** trampoline, void* hook);

// Makes `ctx` the instance behind the hooks and prints the banner; then, when the host module was
// found (a non-zero base), hooks the string function and the second native, each on its own, so
// that one that cannot be hooked leaves the other working.
void attach_plugin(PhysicsContext& ctx, InstallHook install, void* user);

}  // namespace phys
