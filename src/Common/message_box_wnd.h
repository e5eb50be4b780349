#pragma once
// The skinned modal message box: every question and error report of the
// installer, its icon, texts and buttons chosen by the message type and its
// texts taken from the current language's "message_page".

#include <cstdint>
#include <string>

#include "Common/msg_type.h"
#include "ui/window_base.h"

namespace ui {
class Control;
}

class MessageBoxWnd : public ui::WindowBase {
 public:
  // The type without an enumerator whose layout ("MessageBox_down.xml")
  // carries its own texts: the installer must be downloaded again.
  static constexpr int kDownloadAgainType = 5;
  static constexpr int kResultYes = 1;
  static constexpr int kResultNo = 2;

  // Construct with new: the box deletes itself (see ShowModal).
  // `describeText` names a "message_page" text said instead of the type's
  // own description (which rule a refused folder broke); the type's stays
  // when the language file lacks it.
  MessageBoxWnd(EnumMsgType type, int languageIndex, const wchar_t* describeText = nullptr);

  // Creates the box over `owner` (may be null), brings a minimised owner
  // back, and shows the box modally: kResultYes when btn_yes closed it,
  // kResultNo for btn_no, closebtn or the desktop's close request, -1 when
  // it cannot be created. The object is deleted before this returns.
  int ShowModal(ui::WindowBase* owner);

  // The innermost box whose modal loop is running, for window tests that
  // answer it; nullptr when none is. UI thread only.
  static MessageBoxWnd* Showing();
  EnumMsgType type() const { return type_; }

 protected:
  std::wstring GetWindowClassName() const override { return L"MESSAGEBOX_UI_Frame"; }
  std::wstring GetSkinFile() const override;
  void InitWindow() override;
  void OnClick(ui::Notify& msg) override;
  void OnKeyDown(unsigned key) override;
  void OnDesktopCloseRequest() override;
  std::intptr_t HandleMessage(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam,
                              bool& handled) override;

 private:
  // Only ShowModal ends the object, once no handler of it is running.
  ~MessageBoxWnd() override;

  void FillTexts();
  void OnYes();
  void OnCloseButton();
  // Types whose answer makes the main window delete the downloaded package.
  void PostDeletePackage();

  const EnumMsgType type_;
  const int languageIndex_;
  const wchar_t* const describeText_;
  ui::Control* closebtn_ = nullptr;
  ui::Control* btnYes_ = nullptr;
  ui::Control* btnNo_ = nullptr;
  ui::Control* msgDescribe_ = nullptr;
  ui::Control* msgQuestion_ = nullptr;
  ui::Control* iconImage_ = nullptr;
};
