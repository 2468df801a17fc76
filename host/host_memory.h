// Reading and writing host records by their 32-bit host address. Fields are copied byte-wise, so
// no host layout is ever cast to a struct of ours. A tap (host/host_tap.h), when one is set, sees
// every access instead.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/host_api.h"
#include "host/host_tap.h"

namespace phys {

inline const void* host_pointer(HostAddress address) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(address));
}

// The accesses themselves, without the tap.
inline uint32_t host_read_u32_in_place(HostAddress address) {
  uint32_t value;
  std::memcpy(&value, host_pointer(address), sizeof value);
  return value;
}
inline void host_write_f32_in_place(HostAddress address, float value) {
  std::memcpy(const_cast<void*>(host_pointer(address)), &value, sizeof value);
}

inline uint32_t host_read_u32(HostAddress address) {
  if (g_host_memory_tap) return g_host_memory_tap->read_u32(address);
  return host_read_u32_in_place(address);
}

inline int32_t host_read_i32(HostAddress address) {
  return static_cast<int32_t>(host_read_u32(address));
}

// A field that links to another record: its address, or 0.
inline HostAddress host_read_address(HostAddress address) {
  if (g_host_memory_tap) return g_host_memory_tap->read_address(address);
  return host_read_u32_in_place(address);
}

inline void host_write_f32(HostAddress address, float value) {
  if (g_host_memory_tap) return g_host_memory_tap->write_f32(address, value);
  host_write_f32_in_place(address, value);
}

// A NUL-terminated text stored in a host record (at most k_host_text_field bytes are read).
inline const char* host_text_at(HostAddress address) {
  if (g_host_memory_tap) return g_host_memory_tap->text_at(address);
  return static_cast<const char*>(host_pointer(address));
}

}  // namespace phys
