// Conversion between the device's wide strings and the host's UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace k17os {

std::string narrow(std::wstring_view text);
std::wstring widen(std::string_view text);
std::string lower_case(std::string text);

}  // namespace k17os
