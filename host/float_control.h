// The floating-point control state across the boundary with the host: every command computes in
// one fixed state whatever the game, its graphics driver or another plug-in left set, and the host
// gets its own state back whenever its code runs.
#pragma once

#include <cstdint>

namespace phys {

// SSE's control and status register and the x87 control word.
struct FloatControl {
  uint32_t mxcsr = 0;
  uint16_t x87 = 0;
};

// MXCSR: every exception masked, round to nearest, no flush-to-zero, no denormals-are-zero.
constexpr uint32_t k_plugin_mxcsr = 0x1F80;
// The low six bits of MXCSR are the sticky exception flags, not control.
constexpr uint32_t k_mxcsr_flags = 0x3F;
// The x87 control word is the platform's default: every exception masked and round to nearest,
// with 53-bit precision on Windows (0x027F, what its C runtimes set up) and 64-bit precision on
// Linux (0x037F). Both builds do their arithmetic in SSE; the x87 unit still returns reals from
// functions on 32-bit Windows and serves some C library functions.
#ifdef _WIN32
constexpr uint16_t k_plugin_x87 = 0x027F;
#else
constexpr uint16_t k_plugin_x87 = 0x037F;
#endif
constexpr FloatControl k_plugin_float_control = {k_plugin_mxcsr, k_plugin_x87};

#if defined(__i386__) || defined(__x86_64__)
inline FloatControl read_float_control() {
  FloatControl state;
  __asm__ volatile("stmxcsr %0" : "=m"(state.mxcsr));
  __asm__ volatile("fnstcw %0" : "=m"(state.x87));
  return state;
}

// The clobber keeps the compiler from moving memory accesses, and so the arithmetic that feeds
// them, across the switch.
inline void write_mxcsr(uint32_t mxcsr) {
  __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}
inline void write_x87(uint16_t x87) { __asm__ volatile("fldcw %0" : : "m"(x87) : "memory"); }
#else
inline FloatControl read_float_control() { return k_plugin_float_control; }
inline void write_mxcsr(uint32_t) {}
inline void write_x87(uint16_t) {}
#endif

// Lives on the stack of every command the plug-in serves: takes the host's state at its start,
// sets the plug-in's where it differs, and gives the host its own back (its exception flags
// included) at the end. Scopes nest: a command sent from a host callback opens one of its own.
// Reading MXCSR is the dear part (about 5 ns on some processors), so the state is read once, here;
// everything after it is a write.
class PluginFloatScope {
 public:
  PluginFloatScope()
      : host_(read_float_control()),
        mxcsr_differs_((host_.mxcsr & ~k_mxcsr_flags) != k_plugin_mxcsr),
        x87_differs_(host_.x87 != k_plugin_x87),
        outer_(innermost_) {
    if (mxcsr_differs_) write_mxcsr(k_plugin_mxcsr);
    if (x87_differs_) write_x87(k_plugin_x87);
    innermost_ = this;
  }
  ~PluginFloatScope() { end(); }
  PluginFloatScope(const PluginFloatScope&) = delete;
  PluginFloatScope& operator=(const PluginFloatScope&) = delete;

  // Gives the host its state back before the command's last call into it, the conversion of its
  // reply, which then needs no switch of its own. Does nothing outside a command.
  static void end_innermost() {
    if (innermost_) innermost_->end();
  }

 private:
  friend class HostFloatScope;
  void end() {
    if (innermost_ != this) return;
    innermost_ = outer_;
    write_mxcsr(host_.mxcsr);
    if (x87_differs_) write_x87(host_.x87);
  }
  // After a call into the host: written whether or not the host's state differs, in case the
  // host's code left another one set (a graphics driver may), which the rest of the command must
  // not compute in.
  static void reset_plugin_state() {
    write_mxcsr(k_plugin_mxcsr);
    write_x87(k_plugin_x87);
  }
  void set_host_state() const {
    if (mxcsr_differs_) write_mxcsr(host_.mxcsr);
    if (x87_differs_) write_x87(host_.x87);
  }

  FloatControl host_;
  bool mxcsr_differs_;
  bool x87_differs_;
  PluginFloatScope* outer_;
  // Per thread: a thread's commands and host calls never see another thread's scope.
  static inline thread_local PluginFloatScope* innermost_ = nullptr;
};

// Run before every call into the host inside a command, when set: the plug-in's buffered
// diagnostic lines go out first, so that they keep their order with the host's own output.
inline void (*g_before_host_call)() = nullptr;

// Around a call into the host inside a command: the host's own state while its code runs, and
// the plug-in's again afterwards. Outside any command (tests that call the physics directly) it
// does nothing.
class HostFloatScope {
 public:
  HostFloatScope() : command_(PluginFloatScope::innermost_) {
    if (!command_) return;
    if (g_before_host_call) g_before_host_call();
    command_->set_host_state();
  }
  ~HostFloatScope() {
    if (command_) PluginFloatScope::reset_plugin_state();
  }
  HostFloatScope(const HostFloatScope&) = delete;
  HostFloatScope& operator=(const HostFloatScope&) = delete;

 private:
  const PluginFloatScope* command_;
};

// Calls a host operation inside a HostFloatScope.
template <typename Function, typename... Args>
auto call_host(Function function, Args... args) {
  HostFloatScope scope;
  return function(args...);
}

}  // namespace phys
