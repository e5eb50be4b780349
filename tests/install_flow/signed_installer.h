#pragma once
// Packages for the flow: a shell script standing in for the product's
// installer, padded past the 1 MiB a package must have and signed with the
// demo package's throwaway code-signing certificate (stubctl sign), whose
// CA the tests trust as the signing anchor.

#include <string>

namespace flowtest {

// `script` ends the shell's reading with an "exit"; the padding and the
// appended signature after it are never run. Empty on failure (a test
// failure is added).
std::string SignedInstaller(const std::string& script);

// The PEM certificate of the CA that vouches for SignedInstaller's packages.
std::string SigningAnchorPem();

}  // namespace flowtest
