// The texts of a language file, page by page in document order, read from
// the skin folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace skintest {

struct LanguagePage {
  std::string name;
  // Name and text of each label, in document order (repeats kept).
  std::vector<std::pair<std::string, std::string>> texts;
};

// The pages of `relative` (e.g. "language/language_english.xml"): a root
// layout holding one layout of pages, each page a layout of labels. Empty
// with `error` set when the file does not parse or is shaped otherwise.
std::vector<LanguagePage> ReadLanguagePages(const std::string& relative, std::string& error);

}  // namespace skintest
