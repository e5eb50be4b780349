#pragma once
// What the message box tests share: a main window stand-in that records
// what the box posts to it, and skins made from the shipped one.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/temp_dir.h"
#include "fixtures/zip_bytes.h"
#include "ui/messages.h"
#include "ui/package.h"
#include "ui/resources.h"
#include "ui/window_base.h"

namespace boxtest {

// The owner of the boxes: the main layout without the main window's logic.
class OwnerWindow : public ui::WindowBase {
 public:
  std::vector<unsigned> posted;

  int Count(unsigned msg) const {
    int n = 0;
    for (unsigned m : posted) n += m == msg ? 1 : 0;
    return n;
  }

 protected:
  std::wstring GetWindowClassName() const override { return L"OwnerWindow"; }
  std::wstring GetSkinFile() const override { return L"InstallMainWnd.xml"; }
  std::intptr_t HandleMessage(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam,
                              bool& handled) override {
    if (msg >= ui::WM_USER) posted.push_back(msg);
    return WindowBase::HandleMessage(msg, wparam, lparam, handled);
  }
};

// The shipped skin with some entries replaced (or removed, when the
// content is empty), made the resource package.
inline testing::AssertionResult UseShippedSkinWith(
    const std::map<std::string, std::string>& changes = {}) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const auto& item : fs::recursive_directory_iterator(STUB_SKIN_DIR)) {
    if (!item.is_regular_file()) continue;
    entries[fs::relative(item.path(), STUB_SKIN_DIR).generic_string()] = test::ReadFile(item.path());
  }
  if (entries.empty()) return testing::AssertionFailure() << "no skin in " << STUB_SKIN_DIR;
  for (const auto& [name, content] : changes) {
    if (content.empty()) {
      entries.erase(name);
    } else {
      entries[name] = content;
    }
  }
  std::string error;
  auto package = ui::Package::FromMemory(test::MakeZip(entries), &error);
  if (!package) return testing::AssertionFailure() << error;
  ui::SetResourcePackage(package);
  return testing::AssertionSuccess();
}

}  // namespace boxtest
