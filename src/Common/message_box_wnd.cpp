#include "Common/message_box_wnd.h"

#include <easylogging++.h>

#include <array>

#include "Common/install_messages.h"
#include "Common/language_document.h"
#include "Common/language_file.h"
#include "platform/paths.h"
#include "system/file_version.h"
#include "system/settings_file.h"
#include "ui/control.h"
#include "ui/keys.h"
#include "ui/messages.h"
#include "ui/paint_manager.h"

namespace {

constexpr unsigned TIMER_AUTOANSWER_ID = 777;
constexpr unsigned kAutoAnswerDelayMs = 1000;
// Private message: the test answer (wparam) to give.

constexpr wchar_t kHelpIcon[] = L"skin\\message_help.png";
constexpr wchar_t kExclamationIcon[] = L"skin\\message_exclamation.png";
// A box that only informs (one button, nothing to decide) asks no question.
constexpr wchar_t kInformationIcon[] = L"skin\\message_information.png";
constexpr wchar_t kMessagePage[] = L"message_page";

MessageBoxWnd* g_showing = nullptr;  // UI thread only

// What one message type shows: its icon and the "message_page" keys of its
// texts; a null key is a text left empty, a null `no` a hidden btn_no.
struct MessageKeys {
  int type;
  const wchar_t* icon;
  const wchar_t* describe;
  const wchar_t* question;
  const wchar_t* yes;
  const wchar_t* no;
};

constexpr std::array<MessageKeys, 13> kMessages{{
    {MsgReplace, kHelpIcon, L"ReplaceDesText", L"ReplaceQueText", L"ReplaceText", L"CancelText"},
    {MsgCancel, kHelpIcon, L"CancelDesText", L"CancelQueText", L"YesText", L"NoText"},
    {MsgAppExist, kInformationIcon, L"AppExistDesText", L"AppExistQueText", L"OkButtonText",
     nullptr},
    {MsgPathError, kExclamationIcon, L"PathErrorDesText", nullptr, L"OkButtonText", nullptr},
    {MsgInstallRunTimeOut, kExclamationIcon, L"InstallRunTimeOutDesText",
     L"InstallRunTimeOutQueText", L"ConfirmText", nullptr},
    {MsgMD5Fail, kExclamationIcon, L"MD5FailDesText", L"MD5FailQueText", L"ConfirmText", nullptr},
    {MsgUrlFail, kExclamationIcon, L"UrlFailDexText", L"UrlFailQueText", L"ConfirmText", nullptr},
    {MsgInternetFail, kExclamationIcon, L"InternetFailDesText", L"InternetFailQueText",
     L"ConfirmText", nullptr},
    {MsgInternetTimeout, kExclamationIcon, L"InternetTimeoutDesText", L"InternetTimeoutQueText",
     L"ConfirmText", nullptr},
    {MsgNoEnoughSpace, kExclamationIcon, L"NoEnoughSpaceDesText", nullptr, L"OkButtonText",
     nullptr},
    {MsgClickShortcutToLaunch, kExclamationIcon, L"ClickShortcutToLaunchText", nullptr,
     L"ConfirmText", nullptr},
    {MsgNotSupportSystem, kExclamationIcon, L"NotSupportSystemDesText", nullptr,
     L"OkButtonText", nullptr},
    {MsgAgree, kExclamationIcon, L"AgreeDesText", nullptr, L"AgreeInstallText", L"NotAgreeText"},
}};

// Types without texts (1, and anything unknown) get an all-empty row.
const MessageKeys& KeysOf(int type) {
  static constexpr MessageKeys kNoTexts{-1, nullptr, nullptr, nullptr, nullptr, nullptr};
  for (const MessageKeys& keys : kMessages) {
    if (keys.type == type) return keys;
  }
  return kNoTexts;
}

void SetText(ui::Control* control, std::wstring text) {
  if (control) control->SetText(std::move(text));
}

// A click as the mouse would make it, so that every effect of the button
// happens.
void Press(ui::Control* button) {
  if (button) button->Activate();
}


}  // namespace

MessageBoxWnd::MessageBoxWnd(EnumMsgType type, int languageIndex, const wchar_t* describeText)
    : type_(type), languageIndex_(languageIndex), describeText_(describeText) {}

MessageBoxWnd::~MessageBoxWnd() = default;


int MessageBoxWnd::ShowModal(ui::WindowBase* owner) {
  // The task switcher shows the product's title; the internal name stays
  // the window's role.
  const std::wstring title =
      owner ? owner->GetTitle() : GetFileVersionStrings(platform::GetExecutablePath()).productName;
  if (!Create(owner, title, 0, 0, 452, 190)) {
    LOG(INFO) << " The message box " << static_cast<int>(type_) << " cannot be created";
    delete this;
    return -1;
  }
  SetRole(L"MSGUIDemo");
  if (owner) owner->Restore();
  MessageBoxWnd* const outer = g_showing;
  g_showing = this;
  const int result = WindowBase::ShowModal(owner);
  g_showing = outer;
  delete this;
  return result;
}

MessageBoxWnd* MessageBoxWnd::Showing() { return g_showing; }

std::wstring MessageBoxWnd::GetSkinFile() const {
  return type_ == kDownloadAgainType ? L"MessageBox_down.xml" : L"MessageBox.xml";
}

void MessageBoxWnd::InitWindow() {
  ui::PaintManager& pm = GetPaintManager();
  closebtn_ = pm.FindControl(L"closebtn");
  btnYes_ = pm.FindControl(L"btn_yes");
  btnNo_ = pm.FindControl(L"btn_no");
  msgDescribe_ = pm.FindControl(L"msg_describe");
  msgQuestion_ = pm.FindControl(L"msg_question");
  iconImage_ = pm.FindControl(L"iconimage");

  if (type_ != kDownloadAgainType) FillTexts();
  // A box with one answer gives it by itself in auto-run mode.
  if (FuntionImpl::AutoRun() && !(btnNo_ && btnNo_->IsVisible())) {
    SetTimer(TIMER_AUTOANSWER_ID, kAutoAnswerDelayMs);
  }
}

void MessageBoxWnd::FillTexts() {
  const MessageKeys& keys = KeysOf(type_);
  // Icon and buttons belong to the type, whatever the language file holds.
  if (iconImage_ && keys.icon) iconImage_->SetBkImage(keys.icon);
  if (btnNo_) btnNo_->SetVisible(keys.no != nullptr);

  GetPaintManager().SetTextLanguage(TextLanguageTag(languageIndex_));
  const LanguageDocument language(languageIndex_);
  if (!language.IsBuilt()) return;  // the layout's own texts stay
  const auto text = [&language](const wchar_t* key) {
    return key ? language.Text(kMessagePage, key) : std::wstring();
  };
  SetText(btnYes_, text(keys.yes));
  SetText(btnNo_, text(keys.no));
  const std::wstring own = describeText_ ? text(describeText_) : std::wstring();
  SetText(msgDescribe_, own.empty() ? text(keys.describe) : own);
  SetText(msgQuestion_, text(keys.question));
}

void MessageBoxWnd::OnClick(ui::Notify& msg) {
  if (msg.sender == btnYes_) {
    OnYes();
  } else if (msg.sender == btnNo_) {
    Close(kResultNo);
  } else if (msg.sender == closebtn_) {
    OnCloseButton();
  }
}

void MessageBoxWnd::OnYes() {
  if (type_ == MsgCancel) {
    // The installer disappears at once; its owner closes it afterwards.
    ShowWindow(false);
    if (ui::WindowBase* owner = GetOwner()) owner->ShowWindow(false);
  }
  PostDeletePackage();
  Close(kResultYes);
}

void MessageBoxWnd::OnCloseButton() {
  PostDeletePackage();
  Close(kResultNo);
}

void MessageBoxWnd::PostDeletePackage() {
  if (type_ != MsgInstallRunTimeOut && type_ != MsgMD5Fail) return;
  if (ui::WindowBase* owner = GetOwner()) owner->PostMessage(WM_DELETE_PACKAGE);
}

void MessageBoxWnd::OnKeyDown(unsigned key) {
  if (key == ui::Key::kReturn) {
    Press(btnYes_);
  } else if (key == ui::Key::kEscape) {
    Press(closebtn_);
  }
}

void MessageBoxWnd::OnDesktopCloseRequest() { OnCloseButton(); }

std::intptr_t MessageBoxWnd::HandleMessage(unsigned msg, std::uintptr_t wparam,
                                           std::intptr_t lparam, bool& handled) {
  if (msg == ui::WM_TIMER && wparam == TIMER_AUTOANSWER_ID) {
    handled = true;
    KillTimer(TIMER_AUTOANSWER_ID);
    Press(btnYes_);
    return 0;
  }
  return WindowBase::HandleMessage(msg, wparam, lparam, handled);
}
