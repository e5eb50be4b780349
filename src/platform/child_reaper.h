// Children nobody waits for any more must not stay zombies.
#pragma once

namespace platform {

// A thread of its own waits for the child `pid` and reaps it when it ends;
// the process-wide SIGCHLD handling stays as it is. With no thread to spare
// the child stays a zombie until this process exits.
void ReapInBackground(int pid);

}  // namespace platform
