#pragma once
// Ending the process with a signal's default action after the crash
// handler: the exit status says which signal killed it, and a core is still
// written where the user's settings ask for one.

namespace crash {

// For the crashing thread, which then returns from its handler: the signal
// is made pending with its default action, and arrives as the handler's
// return restores the interrupted context, so a core shows the fault itself.
void RaiseOnReturn(int signal);

// For any other thread: dies at once.
[[noreturn]] void DieBySignal(int signal);

}  // namespace crash
