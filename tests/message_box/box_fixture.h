#pragma once
// What the message box tests share: a main window stand-in that records
// what the box posts to it, and skins made from the shipped one.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/skin_folder_package.h"
#include "ui/messages.h"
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

// The assembled skin folder (placeholders unfilled) with some entries
// replaced or removed, made the resource package.
inline testing::AssertionResult UseShippedSkinWith(
    const std::map<std::string, std::string>& changes = {}) {
  return test::UseSkinFolderWith(STUB_SKIN_DIR, changes);
}

}  // namespace boxtest
