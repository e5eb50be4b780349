#include "crash/default_action.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "crash/signal_safe_io.h"

namespace crash {

namespace {

void RestoreDefault(int signal) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(signal, &standard, nullptr);
}

void SendToThisThread(int signal) {
  ::syscall(SYS_tgkill, ::getpid(), CurrentThreadId(), signal);
}

}  // namespace

void RaiseOnReturn(int signal) {
  RestoreDefault(signal);
  SendToThisThread(signal);
}

void DieBySignal(int signal) {
  RestoreDefault(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  SendToThisThread(signal);
  // A signal whose default is to go on (never one of the crash signals).
  ::_exit(128 + signal);
}

}  // namespace crash
