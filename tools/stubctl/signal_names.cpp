/*
 * Turns a signal number and si_code into their <signal.h> names. SignalName asks glibc's
 * sigabbrev_np for the signal's abbreviation and adds "SIG". SignalCodeName searches a table whose
 * names are the stringized constants themselves. Rows that apply to any signal are tried for
 * non-positive codes and for SI_KERNEL. Other codes are looked up among the recorded signal's own
 * rows.
 */
#include "signal_names.h"

#include <csignal>
#include <cstring>

namespace stubctl {
namespace {

// The signal column tells apart codes that share a number across signals, such as SEGV_MAPERR and
// BUS_ADRALN.
struct CodeName {
  int signal;  // 0: any signal
  int code;
  const char* name;
};

// #code turns the constant's own spelling into the name, so value and name cannot drift apart.
#define STUBCTL_CODE(signal, code) CodeName{signal, code, #code}
constexpr CodeName kCodeNames[] = {
    STUBCTL_CODE(0, SI_USER),
    STUBCTL_CODE(0, SI_KERNEL),
    STUBCTL_CODE(0, SI_QUEUE),
    STUBCTL_CODE(0, SI_TIMER),
    STUBCTL_CODE(0, SI_MESGQ),
    STUBCTL_CODE(0, SI_ASYNCIO),
    STUBCTL_CODE(0, SI_SIGIO),
    STUBCTL_CODE(0, SI_TKILL),
    STUBCTL_CODE(SIGSEGV, SEGV_MAPERR),
    STUBCTL_CODE(SIGSEGV, SEGV_ACCERR),
    STUBCTL_CODE(SIGSEGV, SEGV_BNDERR),
    STUBCTL_CODE(SIGSEGV, SEGV_PKUERR),
    STUBCTL_CODE(SIGBUS, BUS_ADRALN),
    STUBCTL_CODE(SIGBUS, BUS_ADRERR),
    STUBCTL_CODE(SIGBUS, BUS_OBJERR),
    STUBCTL_CODE(SIGBUS, BUS_MCEERR_AR),
    STUBCTL_CODE(SIGBUS, BUS_MCEERR_AO),
    STUBCTL_CODE(SIGILL, ILL_ILLOPC),
    STUBCTL_CODE(SIGILL, ILL_ILLOPN),
    STUBCTL_CODE(SIGILL, ILL_ILLADR),
    STUBCTL_CODE(SIGILL, ILL_ILLTRP),
    STUBCTL_CODE(SIGILL, ILL_PRVOPC),
    STUBCTL_CODE(SIGILL, ILL_PRVREG),
    STUBCTL_CODE(SIGILL, ILL_COPROC),
    STUBCTL_CODE(SIGILL, ILL_BADSTK),
    STUBCTL_CODE(SIGFPE, FPE_INTDIV),
    STUBCTL_CODE(SIGFPE, FPE_INTOVF),
    STUBCTL_CODE(SIGFPE, FPE_FLTDIV),
    STUBCTL_CODE(SIGFPE, FPE_FLTOVF),
    STUBCTL_CODE(SIGFPE, FPE_FLTUND),
    STUBCTL_CODE(SIGFPE, FPE_FLTRES),
    STUBCTL_CODE(SIGFPE, FPE_FLTINV),
    STUBCTL_CODE(SIGFPE, FPE_FLTSUB),
    STUBCTL_CODE(SIGTRAP, TRAP_BRKPT),
    STUBCTL_CODE(SIGTRAP, TRAP_TRACE),
    STUBCTL_CODE(SIGTRAP, TRAP_BRANCH),
    STUBCTL_CODE(SIGTRAP, TRAP_HWBKPT),
};
#undef STUBCTL_CODE

}  // namespace

std::string SignalName(std::uint32_t signal) {
  // Zero and numbers from NSIG up never reach sigabbrev_np. Numbers in range that glibc leaves
  // unnamed come back null and also get the "signal N" form.
  const char* abbreviation =
      signal > 0 && signal < static_cast<std::uint32_t>(NSIG) ? sigabbrev_np(signal) : nullptr;
  if (abbreviation == nullptr) return "signal " + std::to_string(signal);
  return std::string("SIG") + abbreviation;
}

std::string SignalCodeName(std::uint32_t signal, std::int32_t code) {
  // Positive codes mean something per signal; the others are the sender's.
  const int wanted = code > 0 && code != SI_KERNEL ? static_cast<int>(signal) : 0;
  for (const CodeName& entry : kCodeNames) {
    if (entry.signal == wanted && entry.code == code) return entry.name;
  }
  // An empty string when no row matches, such as a positive code for a signal without rows.
  return {};
}

}  // namespace stubctl
