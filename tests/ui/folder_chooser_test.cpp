#include "ui/folder_chooser.h"

#include <gtest/gtest.h>

#include <chrono>

#include "ui/message_loop.h"

namespace {

TEST(FolderChooserTest, TheTestSeamAnswersInsteadOfADialog) {
  ui::WindowBase* seenOwner = nullptr;
  std::wstring seenTitle;
  std::wstring seenFolder;
  ui::SetFolderChooserForTesting(
      [&](ui::WindowBase* owner, const std::wstring& title, const std::wstring& initialFolder) {
        seenOwner = owner;
        seenTitle = title;
        seenFolder = initialFolder;
        return std::optional<std::wstring>(L"/opt/Ärger Apps");
      });
  const auto owner = reinterpret_cast<ui::WindowBase*>(0x1000);
  EXPECT_EQ(ui::ChooseFolder(owner, L"Installationsordner", L"/opt/Brisko"), L"/opt/Ärger Apps");
  EXPECT_EQ(seenOwner, owner);
  EXPECT_EQ(seenTitle, L"Installationsordner");
  EXPECT_EQ(seenFolder, L"/opt/Brisko");
  ui::SetFolderChooserForTesting({});
}

TEST(FolderChooserTest, WithoutDisplayNothingIsChosenAtOnce) {
  if (ui::HasDisplay()) GTEST_SKIP() << "a display is open in this process";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ui::ChooseFolder(nullptr, L"Folder", L"/tmp"), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
