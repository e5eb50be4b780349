// Names for the signal and si_code a crash dump records, as <signal.h>
// spells them.
#pragma once

#include <cstdint>
#include <string>

namespace stubctl {

// "SIGSEGV"; "signal 99" for a number without a name.
std::string SignalName(std::uint32_t signal);

// "SEGV_MAPERR", "SI_TKILL"; empty for a code without a name.
std::string SignalCodeName(std::uint32_t signal, std::int32_t code);

}  // namespace stubctl
