// stubctl verify [--anchor PEM] [--endpoints XML] FILE
// Checks a package's appended signature the way the stub does. The signing
// anchors are the PEM file's certificates and the SigningAnchors of a skin's
// endpoints file; without either nothing is trusted.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "commands.h"
#include "platform/utf8.h"
#include "system/signature.h"

namespace stubctl {

int VerifyCommand(const Arguments& args) {
  constexpr std::string_view kName = "verify";
  std::string anchorFile, endpointsFile, target;
  bool usage = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--anchor" && i + 1 < args.size()) {
      anchorFile = args[++i];
    } else if (args[i] == "--endpoints" && i + 1 < args.size()) {
      endpointsFile = args[++i];
    } else if (!args[i].starts_with("--") && target.empty()) {
      target = args[i];
    } else {
      usage = true;
    }
  }
  if (usage || target.empty()) {
    return ReportError(kName, "usage: stubctl verify [--anchor PEM] [--endpoints XML] FILE");
  }
  std::string anchorPem;
  if (!anchorFile.empty()) {
    std::ifstream in(anchorFile, std::ios::binary);
    if (!in) return ReportError(kName, "cannot read the anchor " + anchorFile);
    anchorPem.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (!endpointsFile.empty() && !LoadEndpointsFile(endpointsFile, kName)) return 1;
  const SignatureCheck check = CheckEmbeddedSignature(platform::FromUtf8(target), anchorPem);
  char code[16];
  std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(check.result));
  std::cout << code << ' ' << check.message << '\n';
  return check.verified ? 0 : 1;
}

}  // namespace stubctl
