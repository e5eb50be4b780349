// The stub's command line, which whoever starts it chooses: its forms, and
// the Windows word rules used for the command lines it starts, where a word
// quoted for the rules must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/command_line.h"
#include "fuzz_check.h"
#include "platform/command_line_words.h"
#include "platform/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring text =
      platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  const CommandLineForm form = ParseCommandLine(text);
  FUZZ_CHECK(form.logFileName.size() <= text.size());

  const std::vector<std::wstring> words = platform::SplitCommandLine(text);
  if (words.size() < 2) return 0;
  // The program's word has no escapes; every later word round-trips.
  std::wstring joined = L"program";
  for (std::size_t i = 1; i < words.size(); ++i) joined += L" " + platform::QuoteCommandLineWord(words[i]);
  const std::vector<std::wstring> again = platform::SplitCommandLine(joined);
  FUZZ_CHECK(again.size() == words.size());
  for (std::size_t i = 1; i < words.size(); ++i) FUZZ_CHECK(again[i] == words[i]);
  return 0;
}
