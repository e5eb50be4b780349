// The user's own temporary folder, as Windows gives every user one:
// GetTempPath's answer is never a folder that other users share.
//
// Linux: "installer-stub-<uid>" in $TMPDIR (when it names a directory) or
// /tmp, made with mode 0700 when missing. Whether it is a folder only this
// user can enter (not a link, owned by the effective user, mode exactly
// 0700) is checked on every call, as someone may have taken the name before
// us or changed it since. A name that fails is passed over for
// "installer-stub-<uid>.1", ".2", ... in that order, so that a later run
// finds the same folder again and resumes its download there; when a
// handful all fail, a fresh mkdtemp folder serves the rest of the process.
#pragma once

#include <string>

namespace platform {

struct PrivateTempDir {
  // With trailing '/'; empty when no private folder can be made.
  std::string path;
  // Why the first name was passed over ("/tmp/installer-stub-1000 belongs
  // to user 1001"); empty when it is the folder used.
  std::string passedOver;
};

PrivateTempDir FindPrivateTempDir();

}  // namespace platform
