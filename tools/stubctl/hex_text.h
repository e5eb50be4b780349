// Numbers and bytes as the crash report and its errors write them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stubctl {

// "0x" and lower-case digits, zero-padded to `digits` when that is more.
std::string HexNumber(std::uint64_t value, int digits = 0);

// Two lower-case digits a byte, as readelf -n prints a build id.
std::string HexBytes(const std::vector<std::uint8_t>& bytes);

}  // namespace stubctl
