// Error-code lines shared by the converters' main programs.
#pragma once

#include <string_view>

namespace converters {

inline constexpr std::string_view kInputOpenError = " ERROR : INPUT FILE Open ERROR ";
inline constexpr std::string_view kOutputOpenError = " ERROR : OUTPUT FILE Open ERROR ";

}  // namespace converters
