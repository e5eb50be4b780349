// Copying a file, standing in for CopyFile.
//
// Linux: symbolic links are never followed, at either end: in a folder that
// others can write to, a link planted there must neither be read through
// nor written through.
#pragma once

#include <string>

namespace platform {

// Copies the regular file `from` to `to`, replacing whatever file or link
// is there. The copy is written beside `to` and renamed into place, so `to`
// never holds half a copy and a failure leaves nothing new behind. 0, or the
// errno of the failure: ELOOP for a link at `from`, EINVAL for anything else
// that is no regular file, ENOENT, EACCES, ENOSPC, EISDIR for a folder at
// `to`, ... The copy is the caller's alone (mode 0600). With `copy`, a
// caller that reads the copy back gets a descriptor of the very file made
// here (open for reading, its to close), not whatever `to` names later.
int CopyRegularFile(const std::wstring& from, const std::wstring& to, int* copy = nullptr);

}  // namespace platform
