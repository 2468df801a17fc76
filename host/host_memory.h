// Reading and writing host records by their 32-bit host address. Fields are copied byte-wise, so
// no host layout is ever cast to a struct of ours.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/host_api.h"

namespace phys {

inline const void* host_pointer(HostAddress address) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(address));
}

inline uint32_t host_read_u32(HostAddress address) {
  uint32_t value;
  std::memcpy(&value, host_pointer(address), sizeof value);
  return value;
}

inline int32_t host_read_i32(HostAddress address) {
  return static_cast<int32_t>(host_read_u32(address));
}

inline void host_write_f32(HostAddress address, float value) {
  std::memcpy(const_cast<void*>(host_pointer(address)), &value, sizeof value);
}

// A NUL-terminated text stored in a host record.
inline const char* host_text_at(HostAddress address) {
  return static_cast<const char*>(host_pointer(address));
}

}  // namespace phys
