// Looking a bone of a unit's model up by name.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host_api.h"

namespace phys {

// The bone index that find_bone gives for a name in neither table.
constexpr int32_t k_no_bone = -1;

// Which table held the name.
enum BoneTable : int32_t { k_first_table = 0, k_second_table = 1, k_neither_table = 2 };

// The bone index of the entry named exactly `name` (letter case included), searching the first
// name table and then the second; k_no_bone when neither has it or the unit's records cannot be
// reached. `which`, when given, receives the BoneTable that held the name.
int32_t find_bone(const HostApi& host, HostHandle unit, std::string_view name,
                  int32_t* which = nullptr);

}  // namespace phys
