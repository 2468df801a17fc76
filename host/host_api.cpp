/*
 * Turns the host module's base address into a table of typed function pointers, and wraps the
 * string and terrain calls whose raw results need care before use.
 */
#include "host/host_api.h"

#include <cmath>
#include <cstring>

#include "host/float_control.h"

namespace phys {
namespace {

template <typename Function>
Function at(uintptr_t base, HostOperation operation) {
  // Nothing checks the pointer type against the operation, so each pair must agree in signature
  // and call form. With base 0x10000000, string_to_text lands at 0x104C4630.
  return reinterpret_cast<Function>(base + host_offset(operation));
}

}  // namespace

HostApi make_host_api(uintptr_t base) {
  HostApi api;
  api.base = base;
  api.host_string_to_text = at<HostStringToText>(base, HostOperation::string_to_text);
  api.host_text_to_string = at<HostTextToString>(base, HostOperation::text_to_string);
  api.host_handle_to_object = at<HostHandleToObject>(base, HostOperation::handle_to_object);
  api.host_location_create = at<HostLocationCreate>(base, HostOperation::location_create);
  api.host_location_move = at<HostLocationMove>(base, HostOperation::location_move);
  api.host_location_get_z = at<HostLocationGetZ>(base, HostOperation::location_get_z);
  api.host_unit_set_x = at<HostUnitSetCoordinate>(base, HostOperation::unit_set_x);
  api.host_unit_set_y = at<HostUnitSetCoordinate>(base, HostOperation::unit_set_y);
  api.host_callback_run = at<HostCallbackRun>(base, HostOperation::callback_run);
  api.string_native_trampoline = at<HostStringNative>(base, HostOperation::string_native);
  api.second_native_trampoline = at<HostSecondNative>(base, HostOperation::second_native);
  return api;
}

const char* host_text_of(const HostApi& host, HostHandle string) {
  // The handle 0 is answered without calling the host; "Null" lacks the "phys: " prefix, so
  // hook_string_native passes such a string on.
  return string == 0 ? "Null" : host.host_string_to_text(string);
}

float host_terrain_height(const HostApi& host, HostHandle location, float x, float y) {
  uint32_t bits;
  {
    // Both calls run host code with nothing of the plug-in's between them: one switch of state.
    HostFloatScope in_host;
    // The move must come first, since the height is read wherever the location then stands.
    host.host_location_move(location, &x, &y);
    bits = host.host_location_get_z(location);
  }
  float height;
  // Copies the bits instead of converting the integer: 0x3F800000 becomes 1.0, not 1065353216.
  std::memcpy(&height, &bits, sizeof height);
  return std::isfinite(height) ? height : 0.0f;
}

}  // namespace phys
