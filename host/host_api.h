// The table of host operations: the host module's base and, for each operation of Game.dll, a
// function pointer at base plus its fixed offset.
#pragma once

#include <cstddef>
#include <cstdint>

// The host's register call form for its first three operations, and the caller-cleans stack form
// for the rest. Only 32-bit Windows has a choice; elsewhere both are the platform's one convention.
#if defined(_WIN32) && defined(__i386__)
#define PHYS_HOST_REGISTER_CALL __fastcall
#define PHYS_HOST_STACK_CALL __cdecl
#else
#define PHYS_HOST_REGISTER_CALL
#define PHYS_HOST_STACK_CALL
#endif

namespace phys {

// Opaque 32-bit values of the host: strings, units, locations, callbacks.
using HostHandle = uint32_t;
// A 32-bit address of a record in host memory.
using HostAddress = uint32_t;

using HostStringToText = const char*(PHYS_HOST_REGISTER_CALL*)(HostHandle string);
using HostTextToString = HostHandle(PHYS_HOST_REGISTER_CALL*)(const char* text);
using HostHandleToObject = HostAddress(PHYS_HOST_REGISTER_CALL*)(HostHandle unit);
using HostLocationCreate = HostHandle(PHYS_HOST_STACK_CALL*)(float* x, float* y);
using HostLocationMove = void(PHYS_HOST_STACK_CALL*)(HostHandle location, float* x, float* y);
// The height comes back as the bits of a 32-bit float in the integer result.
using HostLocationGetZ = uint32_t(PHYS_HOST_STACK_CALL*)(HostHandle location);
using HostUnitSetCoordinate = void(PHYS_HOST_STACK_CALL*)(HostHandle unit, float* value);
using HostCallbackRun = void(PHYS_HOST_STACK_CALL*)(HostHandle callback);
using HostStringNative = HostHandle(PHYS_HOST_STACK_CALL*)(HostHandle string);
using HostSecondNative = uint32_t(PHYS_HOST_STACK_CALL*)(uint32_t value);

// Base plus offset of every host operation; the two trampolines reach the host's own code of the
// hooked functions once the hooks are in place.
struct HostApi {
  uintptr_t base = 0;
  HostStringToText host_string_to_text = nullptr;
  HostTextToString host_text_to_string = nullptr;
  HostHandleToObject host_handle_to_object = nullptr;
  HostLocationCreate host_location_create = nullptr;
  HostLocationMove host_location_move = nullptr;
  HostLocationGetZ host_location_get_z = nullptr;
  HostUnitSetCoordinate host_unit_set_x = nullptr;
  HostUnitSetCoordinate host_unit_set_y = nullptr;
  HostCallbackRun host_callback_run = nullptr;
  HostStringNative string_native_trampoline = nullptr;
  HostSecondNative second_native_trampoline = nullptr;
};

// The fixed offsets of the host operations in Game.dll.
enum class HostOperation : uint8_t {
  string_to_text,
  text_to_string,
  handle_to_object,
  location_create,
  location_move,
  location_get_z,
  unit_set_x,
  unit_set_y,
  callback_run,
  string_native,
  second_native,
  count
};
constexpr uint32_t k_host_offsets[] = {
    0x4C4630, 0x3BAA20, 0x3BDCB0, 0x3D03B0, 0x3C0DF0, 0x3C0E50,
    0x3C5970, 0x3C59E0, 0x3C3F40, 0x3BACF0, 0x3C1C40,
};
static_assert(sizeof k_host_offsets / sizeof k_host_offsets[0] ==
              static_cast<size_t>(HostOperation::count));

constexpr uint32_t host_offset(HostOperation operation) {
  return k_host_offsets[static_cast<size_t>(operation)];
}

// Fills every member from the module base.
HostApi make_host_api(uintptr_t base);

// Puts `from`'s host operations into `into`, the module base and the two trampolines kept: how a
// journal or a replay takes the operations over, and gives them back.
inline void take_host_operations(HostApi& into, const HostApi& from) {
  into.host_string_to_text = from.host_string_to_text;
  into.host_text_to_string = from.host_text_to_string;
  into.host_handle_to_object = from.host_handle_to_object;
  into.host_location_create = from.host_location_create;
  into.host_location_move = from.host_location_move;
  into.host_location_get_z = from.host_location_get_z;
  into.host_unit_set_x = from.host_unit_set_x;
  into.host_unit_set_y = from.host_unit_set_y;
  into.host_callback_run = from.host_callback_run;
}

// The text of a host string as the hook reads it: "Null" for the handle 0.
const char* host_text_of(const HostApi& host, HostHandle string);

// The terrain height at game (x, y), read through the probe location; 0 where the game's height is
// not finite, so that no such value reaches ODE or a host record.
float host_terrain_height(const HostApi& host, HostHandle location, float x, float y);

}  // namespace phys
