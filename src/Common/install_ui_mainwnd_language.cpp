// Main window: the language, its texts, and the two window heights.
#include <easylogging++.h>

#include <algorithm>
#include <set>

#include "Common/install_ui_mainwnd.h"
#include "Common/language_document.h"
#include "Common/language_file.h"
#include "Common/number_template.h"
#include "platform/utf8.h"
#include "ui/box_layout.h"
#include "ui/combo.h"
#include "ui/container.h"
#include "ui/font_warm_up.h"
#include "ui/option.h"
#include "ui/text_layout.h"

namespace {

constexpr int kWindowWidth = 650;
constexpr int kCollapsedHeight = 360;
constexpr int kExpandedHeight = 560;
// A box this tall never cuts a licence: its height is what is measured.
constexpr int kUnboundedTextHeight = 1 << 20;

// Controls without a text of their own are named by their tool tips, for
// screen readers too; a language file without the text keeps the skin's.
void SetToolTip(ui::Control* control, const std::wstring& text) {
  if (control && !text.empty()) control->SetToolTip(text);
}

}  // namespace

void InstallUIMainWnd::SelectInitialLanguage(int wanted) {
  int chosen = 0;
  if (languageCombox_) {
    auto visible = [this](int i) {
      ui::Control* item = languageCombox_->GetItemAt(i);
      return item && item->IsVisible();
    };
    const int count = languageCombox_->GetCount();
    if (wanted >= 0 && wanted < count && visible(wanted)) {
      chosen = wanted;
    } else if (!visible(0)) {
      for (int i = 1; i < count; ++i) {
        if (visible(i)) {
          chosen = i;
          break;
        }
      }
    }
    languageCombox_->SelectItem(chosen, false);
  }
  languageIndex_ = chosen;
}

void InstallUIMainWnd::SetWindowCollapsed(bool collapsed) {
  const ui::Rect rect = GetWindowRect();
  MoveWindow(rect.left, rect.top, kWindowWidth, collapsed ? kCollapsedHeight : kExpandedHeight);
}

std::wstring InstallUIMainWnd::GetLanguageText(const std::wstring& page, const std::wstring& name,
                                               int index) {
  return ::GetLanguageText(page, name, index);
}

// A language file that does not build, or lacks its page, leaves the texts
// the window has; what a file lacks or holds in excess is logged for the
// maker, and the rest applies.
void InstallUIMainWnd::ApplyLanguage() {
  const int index = languageIndex_;
  ui::PaintManager& pm = GetPaintManager();
  const LanguageInfo* info = FindLanguageInfo(index);
  if (ui::Control* licence = info ? pm.FindControl(info->licenseControl) : nullptr) {
    if (licenseText_) licenseText_->SetText(licence->GetText());
  }
  // Measured in the language's own glyph forms, and only when it shows: a
  // hidden licence is fitted when it is opened, keeping a switch cheap.
  pm.SetTextLanguage(TextLanguageTag(index));
  if (licensePane_ && licensePane_->IsVisible()) FitLicenseText();
  const LanguageDocument file(index);
  auto* page = ui::As<ui::Container>(file.FindPage(L"install_page"));
  if (!page) {
    LOG(INFO) << " Language " << index << ": no install_page, texts kept";
  } else if (!file.FindPage(L"message_page")) {
    LOG(INFO) << " Language " << index << ": no message_page, message boxes without texts";
  }
  std::set<std::wstring> applied;
  for (int i = page ? page->GetCount() - 1 : -1; i >= 0; --i) {
    const ui::Control* label = page->GetItemAt(i);
    const std::wstring& name = label->GetName();
    applied.insert(name);
    if (std::ranges::find(LanguageTextNames(L"install_page"), name) ==
        LanguageTextNames(L"install_page").end()) {
      LOG(INFO) << " Language " << index << ": unknown text \"" << platform::ToUtf8(name) << "\"";
    }
    if (name == L"install_label") installLabelTemplate_ = label->GetText();
    if (name == L"space_need") installSpaceTemplate_ = label->GetText();
    if (name == L"space_free") freeSpaceTemplate_ = label->GetText();
    if (name == L"connection_lost") connectionLostTemplate_ = label->GetText();
    if (ui::Control* control = pm.FindControl(name)) control->SetText(label->GetText());
  }
  for (const wchar_t* name : page ? LanguageTextNames(L"install_page") : std::span<const wchar_t* const>()) {
    if (!applied.contains(name)) {
      LOG(INFO) << " Language " << index << ": no text \"" << platform::ToUtf8(name) << "\"";
    }
  }
  // The finish page's shortcut line is a text of the message boxes' page.
  const std::wstring shortcut = file.Text(L"message_page", L"ClickShortcutToLaunchText");
  if (textStartShortcut_ && !shortcut.empty()) textStartShortcut_->SetText(shortcut);
  if (spaceFree_) spaceFree_->SetText(FormatNumberTemplate(freeSpaceTemplate_, freeSpaceGb_));
  if (spaceNeed_) spaceNeed_->SetText(FormatTextTemplate(installSpaceTemplate_, LabelText(L"ProductSize")));
  if (installSetting_) installSetting_->SetVisible(true);
  if (licenseLink_) licenseLink_->SetVisible(true);
  NameControls(file);
}

void InstallUIMainWnd::NameControls(const LanguageDocument& file) {
  const auto text = [&file](const wchar_t* name) { return file.Text(L"install_page", name); };
  SetToolTip(minbtn_, text(L"minbtn_tip"));
  SetToolTip(closebtn_, text(L"install_closebtn"));
  SetToolTip(installProgress_, text(L"install_progress_name"));
  SetToolTip(licenseText_, text(L"license_text_name"));
  const std::wstring dot = text(L"slide_dot_tip");
  const int dots = static_cast<int>(optionDots_.size());
  for (int i = 0; i < dots && !dot.empty(); ++i) {
    SetToolTip(optionDots_[static_cast<std::size_t>(i)], FormatCountTemplate(dot, i + 1, dots));
  }
}

// The pane's scroll range ends where the text ends: a fixed height would
// leave a blank below a short licence, or cut a long one.
void InstallUIMainWnd::FitLicenseText() {
  auto* pane = ui::As<ui::BoxLayout>(licensePane_);
  if (!pane || !licenseText_ || !licenseTextLayout_) return;
  const ui::TextStyle& style = licenseText_->GetTextStyle();
  const ui::Control* tabs = pane->GetParent();
  if (!tabs) return;
  // The pane's place whether or not it is shown now: its tab's whole area.
  ui::Rect box =
      tabs->GetPos().Deflated(pane->GetPadding()).Deflated(pane->GetInset()).Deflated(style.padding);
  if (box.Width() <= 0) return;  // not laid out yet: no width to wrap at
  box.bottom = box.top + kUnboundedTextHeight;
  const ui::TextLayout text(GetPaintManager(), licenseText_->GetText(), style, box);
  // Marks below the last line may reach past its logical height.
  const int height = std::max(text.GetSize().height, text.GetInkRect().bottom - box.top);
  licenseTextLayout_->SetFixedHeight(height + style.padding.top + style.padding.bottom);
  pane->SetScrollPos(0);
}

void InstallUIMainWnd::StartFontWarmUp() {
  if (IsHeadless()) return;
  // Every text of the install page: what a change of language will draw.
  std::vector<ui::FontSample> samples;
  for (int i = 0; const LanguageInfo* info = FindLanguageInfo(i); ++i) {
    std::wstring text = info->comboText;
    const LanguageDocument file(i);
    if (auto* page = ui::As<ui::Container>(file.FindPage(L"install_page"))) {
      for (int item = 0; item < page->GetCount(); ++item) text += page->GetItemAt(item)->GetText();
    }
    samples.emplace_back(std::move(text), info->textLanguage);
  }
  ui::WarmUpFonts(GetPaintManager(), samples);
}
