// A host that leaves a hostile floating-point state set whenever it calls the plug-in, and checks
// that the plug-in gives the host its state back: at the end of every call and whenever the
// plug-in calls into the game inside one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/float_control.h"

namespace phys {

// Flush-to-zero, denormals-are-zero and round toward zero, every exception masked; the x87 unit at
// 24-bit precision, rounding toward zero.
constexpr FloatControl k_hostile_float_control = {0xFFC0, 0x0C7F};

// What the game does, in the order it happens (the values of game::Game::Event).
enum class GameEvent : uint8_t { call_begins, call_ends, operation_begins, operation_ends };

class HostileFloatHost {
 public:
  // Sets the hostile state before a call, checks it when the call returns and when a host
  // operation begins. The game computes its own answers (terrain heights, ...) in the default
  // state, so that they are the same as without the hostile state.
  void on_event(GameEvent event);

  // The first faults met, one line each; empty when the plug-in always restored the host's state.
  std::string faults() const;

 private:
  void check(const char* moment);
  std::vector<FloatControl> saved_;
  std::vector<std::string> faults_;
  uint64_t fault_count_ = 0;
};

}  // namespace phys
