// Opening a file to write it without ever going through a symbolic link,
// standing in for CreateFile with CREATE_NEW, OPEN_ALWAYS or OPEN_EXISTING.
//
// Linux: a folder a stranger could reach may hold a link he planted under a
// name we are about to use; writing through it would change any file we may
// write, reading through it would take his bytes for ours. A file made here
// is the caller's alone (mode 0600).
#pragma once

namespace platform {

enum class WriteOpening {
  kCreateNew,       // fails with EEXIST when anything has the name
  kAppendExisting,  // appends to a file that must be there
  kAppendOrCreate,  // appends, creating the file when it is missing
  kUpdateOrCreate,  // writes anywhere (pwrite), creating the file when it
                    // is missing; never truncates
};

// A descriptor open for writing (close-on-exec), or -1 with errno: ELOOP for
// a link at `path`, EEXIST, ENOENT, EACCES, EISDIR..., EINVAL for another
// entry that is no regular file (ENXIO for a FIFO nobody reads: it is never
// waited on), EPERM for a file of another user. Async-signal-safe: the
// crash handler writes with it.
int OpenForWriting(const char* path, WriteOpening how);

// A descriptor open for reading (close-on-exec) on a regular file of ours,
// or -1 with errno: ELOOP for a link, ENOENT, EACCES, EISDIR for a folder,
// EINVAL for another entry that is no regular file (a FIFO is never waited
// on), EPERM for a file of another user.
int OpenForReading(const char* path);

}  // namespace platform
