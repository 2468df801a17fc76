// A tap on the plug-in's reads and writes of host records: the journal of a match records each
// access, a replay answers each from the journal. Without a tap (the rule) records are read and
// written in place.
#pragma once

#include <cstdint>

#include "host/host_api.h"

namespace phys {

struct HostMemoryTap {
  // A field that holds the address of another record (or 0).
  HostAddress (*read_address)(HostAddress address);
  // A field that holds a number.
  uint32_t (*read_u32)(HostAddress address);
  // A NUL-terminated text of at most k_host_text_field bytes stored in a record.
  const char* (*text_at)(HostAddress address);
  void (*write_f32)(HostAddress address, float value);
};

// The longest text field the plug-in reads from a record (a bone name's field).
constexpr uint32_t k_host_text_field = 80;

// The tap in force, or null.
extern const HostMemoryTap* g_host_memory_tap;
inline void set_host_memory_tap(const HostMemoryTap* tap) { g_host_memory_tap = tap; }

}  // namespace phys
