/*
 * Builds one language file from the resource package a single time and then serves its texts by
 * page and name. Construction leaves the root empty, and logs why, when the index has no file, no
 * package is loaded, or the build fails. FindPage and Text then return null and empty instead of
 * failing.
 */
#include "Common/language_document.h"

#include <easylogging++.h>

#include "Common/language_file.h"
#include "ui/builder.h"
#include "ui/control.h"
#include "ui/resources.h"

LanguageDocument::LanguageDocument(int languageIndex) {
  const std::string path = LanguageFilePath(languageIndex);
  const std::shared_ptr<ui::Package> package = ui::ResourcePackage();
  std::string error;
  if (path.empty()) {
    error = "no language has this index";
  } else if (!package) {
    error = "no skin package";
  } else {
    // The build reports its failure reason through error, which is logged below when no root
    // results.
    root_ = ui::Build(*package, path, nullptr, &error);
  }
  if (!root_) {
    LOG(INFO) << " Language file " << languageIndex << " (" << path << ") not built: " << error;
  }
}

LanguageDocument::~LanguageDocument() = default;

// Searches below the root, so a page found at any depth is returned.
ui::Control* LanguageDocument::FindPage(const std::wstring& page) const {
  return root_ ? root_->FindControl(page) : nullptr;
}

std::wstring LanguageDocument::Text(const std::wstring& page, const std::wstring& name) const {
  ui::Control* pageControl = FindPage(page);
  ui::Control* control = pageControl ? pageControl->FindControl(name) : nullptr;
  return control ? control->GetText() : std::wstring();
}
