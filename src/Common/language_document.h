#pragma once
// One language file built once, for looking up several of its texts.

#include <memory>
#include <string>

namespace ui {
class Control;
}

class LanguageDocument {
 public:
  // Builds the language file of `languageIndex` from the resource package;
  // a file that cannot be built is logged.
  explicit LanguageDocument(int languageIndex);
  ~LanguageDocument();

  // The file was read and parsed.
  bool IsBuilt() const { return root_ != nullptr; }
  // The page of that name anywhere below the root; nullptr when missing.
  ui::Control* FindPage(const std::wstring& page) const;
  // The text of `name` below `page`; empty when either is missing.
  std::wstring Text(const std::wstring& page, const std::wstring& name) const;

 private:
  std::unique_ptr<ui::Control> root_;
};
