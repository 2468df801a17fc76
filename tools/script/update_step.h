// Recognising an "update" host string and its step, read as the plug-in reads them.
#pragma once

#include <string_view>

#include "text/number_text.h"
#include "text/split_text.h"

namespace phys {

constexpr std::string_view k_host_prefix = "phys: ";
constexpr std::string_view k_update_prefix = "phys: update";
constexpr std::string_view k_load_trimesh = "phys: load_trimesh";

// Whether the host string is an "update" command; `step` is then its token 1 read as a real (0
// when there is none), exactly as the command reads it.
inline bool read_update_step(std::string_view host_string, float& step) {
  if (host_string.substr(0, k_update_prefix.size()) != k_update_prefix) return false;
  std::string_view tokens[2];
  // The command's tokens as the plug-in cuts them: the name, then the step.
  split_front(host_string.substr(k_host_prefix.size()), ' ', tokens);
  step = parse_real(tokens[1]);
  return true;
}

}  // namespace phys
