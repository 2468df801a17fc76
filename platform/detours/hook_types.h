// Windows-style types and error codes of the hook interface, usable without <windows.h>.
#pragma once

namespace hook {

using LONG = long;
using PVOID = void*;
using HANDLE = void*;

inline constexpr LONG k_no_error = 0;                    // NO_ERROR
inline constexpr LONG k_error_access_denied = 5;         // ERROR_ACCESS_DENIED
inline constexpr LONG k_error_not_enough_memory = 8;     // ERROR_NOT_ENOUGH_MEMORY
inline constexpr LONG k_error_invalid_block = 9;         // ERROR_INVALID_BLOCK
inline constexpr LONG k_error_invalid_data = 13;         // ERROR_INVALID_DATA
inline constexpr LONG k_error_not_supported = 50;        // ERROR_NOT_SUPPORTED
inline constexpr LONG k_error_invalid_parameter = 87;    // ERROR_INVALID_PARAMETER
inline constexpr LONG k_error_invalid_address = 487;     // ERROR_INVALID_ADDRESS
inline constexpr LONG k_error_invalid_operation = 4317;  // ERROR_INVALID_OPERATION

}  // namespace hook
