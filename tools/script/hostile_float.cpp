/*
 * Keeps a stack of floating-point control states that follows the nesting of plug-in calls and
 * game operations: a begin event saves the current state and sets another, an end event puts the
 * saved one back. The checks run before the state is switched, so they see what the plug-in left.
 */
#include "tools/script/hostile_float.h"

#include <cstdio>

namespace phys {
namespace {

constexpr size_t k_faults_kept = 5;

void write_state(const FloatControl& state) {
  write_mxcsr(state.mxcsr);
  write_x87(state.x87);
}

}  // namespace

void HostileFloatHost::on_event(GameEvent event) {
  switch (event) {
    case GameEvent::call_begins:
      saved_.push_back(read_float_control());
      write_state(k_hostile_float_control);
      break;
    case GameEvent::call_ends:
      check("a call of the plug-in returned");
      if (!saved_.empty()) {
        write_state(saved_.back());
        saved_.pop_back();
      }
      break;
    case GameEvent::operation_begins:
      check("the plug-in called the game");
      saved_.push_back(read_float_control());
      write_state(k_plugin_float_control);
      break;
    case GameEvent::operation_ends:
      if (!saved_.empty()) {
        write_state(saved_.back());
        saved_.pop_back();
      }
      break;
  }
}

void HostileFloatHost::check(const char* moment) {
  FloatControl now = read_float_control();
  // The exception flags are masked out, because ordinary arithmetic sets them without changing how
  // the unit computes.
  if ((now.mxcsr & ~k_mxcsr_flags) == k_hostile_float_control.mxcsr &&
      now.x87 == k_hostile_float_control.x87) {
    return;
  }
  if (fault_count_++ < k_faults_kept) {
    char line[160];
    std::snprintf(line, sizeof line, "%s with MXCSR %04X and x87 control %04X, not the host's\n",
                  moment, static_cast<unsigned>(now.mxcsr), static_cast<unsigned>(now.x87));
    faults_.emplace_back(line);
  }
}

std::string HostileFloatHost::faults() const {
  std::string text;
  for (const std::string& line : faults_) text += line;
  // With 7 faults the text holds the first five lines and then "... 7 times in all".
  if (fault_count_ > faults_.size()) {
    text += "... " + std::to_string(fault_count_) + " times in all\n";
  }
  return text;
}

}  // namespace phys
