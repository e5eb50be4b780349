/*
 * Holds one window's drawing state and routes its input. The state covers fonts, default
 * attributes, images from a package or resource folder, the control tree, notifiers, the hot,
 * pressed and focused controls, and an open combo drop-down. The host feeds mouse, key and text
 * events in. Except for OnMouseLeave, each handler does nothing while input is disabled, and an
 * open drop-down takes the events so none reach the controls beneath it. NeedUpdate sizes the root
 * to the client area and repaints through the host's invalidate callback, without which
 * invalidation does nothing.
 */
#include "ui/paint_manager.h"

#include <algorithm>

#include "ui/box_layout.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/focus_chain.h"
#include "ui/keys.h"
#include "ui/label.h"
#include "ui/painter.h"
#include "ui/resources.h"
#include "platform/utf8.h"

namespace ui {
namespace {

// Pixels scrolled per wheel notch.
constexpr int kWheelStep = 40;

// The innermost visible control under the point that has a tool tip; a
// combo's items are rows of its drop-down, not controls under the point.
const Control* ToolTipOwnerAt(const Control& control, int x, int y) {
  // A hidden control, or one not under the point, is skipped along with all its children.
  if (!control.IsVisible() || !control.GetPos().Contains(x, y)) return nullptr;
  const auto* container = As<Container>(&control);
  if (container && !As<Combo>(&control)) {
    // Later children are searched first, so they win where siblings overlap.
    for (int i = container->GetCount() - 1; i >= 0; --i) {
      if (const Control* owner = ToolTipOwnerAt(*container->GetItemAt(i), x, y)) return owner;
    }
  }
  // A control without a tip leaves the request to its nearest ancestor that has one.
  return control.GetToolTip().empty() ? nullptr : &control;
}

}  // namespace

PaintManager::PaintManager() = default;

PaintManager::~PaintManager() = default;

void PaintManager::SetWindowAttributes(const WindowAttributes& attributes) {
  attributes_ = attributes;
  Invalidate(Rect{0, 0, client_.width, client_.height});
}

void PaintManager::AddFont(int id, const Font& font, bool is_default) {
  fonts_[id] = font;
  // The first font added is the default until one is marked default; each later is_default call
  // moves the default.
  if (is_default || default_font_ < 0) default_font_ = id;
}

const Font& PaintManager::GetFont(int id) const {
  static const Font kFallback;
  auto it = fonts_.find(id);
  // Unknown ids fall back to the default font, then to a default Font, so the reference is always
  // valid.
  if (it == fonts_.end()) it = fonts_.find(default_font_);
  return it == fonts_.end() ? kFallback : it->second;
}

void PaintManager::SetTextLanguage(std::string tag) {
  if (tag == text_language_) return;
  text_language_ = std::move(tag);
  NeedUpdate();
}

void PaintManager::SetDefaultAttribute(const std::wstring& name, std::wstring value) {
  defaults_[name] = std::move(value);
}

std::wstring PaintManager::GetDefaultAttribute(const std::wstring& name) const {
  const auto it = defaults_.find(name);
  return it == defaults_.end() ? std::wstring() : it->second;
}

void PaintManager::SetPackage(std::shared_ptr<Package> package) {
  package_ = std::move(package);
  // The cached images came from the old package, so they are dropped.
  images_.Clear();
}

std::shared_ptr<Package> PaintManager::GetPackage() const {
  return package_ ? package_ : ResourcePackage();
}

void PaintManager::SetResourceFolder(std::string folder) {
  resource_folder_ = std::move(folder);
  if (!resource_folder_.empty() && resource_folder_.back() != '/' &&
      resource_folder_.back() != '\\') {
    resource_folder_.push_back('/');
  }
  images_.Clear();
}

cairo_surface_t* PaintManager::GetImage(const std::wstring& path) { return GetImage(path, 1); }

cairo_surface_t* PaintManager::GetImage(const std::wstring& path, int scale) {
  if (path.empty()) return nullptr;
  const std::string utf8 = platform::ToUtf8(path);
  const std::size_t dot = utf8.find_last_of('.');
  const std::size_t folder_end = utf8.find_last_of("/\\");
  // A dot inside a folder name is not an extension: "a.b/img" has none.
  const bool has_extension =
      dot != std::string::npos && (folder_end == std::string::npos || dot > folder_end);
  if (scale >= 2 && has_extension) {
    // Many images have no twin (those the program draws never do): its
    // absence is not worth a log line.
    const std::string twin = utf8.substr(0, dot) + "@2x" + utf8.substr(dot);
    if (cairo_surface_t* image = LoadImage(twin, false)) return image;
  }
  return LoadImage(utf8, true);
}

cairo_surface_t* PaintManager::LoadImage(const std::string& utf8, bool report_missing) {
  // The key is the normalized path, so spellings that normalize alike share one entry, while reads
  // use the path as given. The resource folder is tried only when the package lacks the plain
  // path.
  return images_.Get(
      Package::NormalizePath(utf8),
      [&]() -> std::optional<std::string> {
        const std::shared_ptr<Package> package = GetPackage();
        if (!package) return std::nullopt;
        if (auto bytes = package->Read(utf8)) return bytes;
        return resource_folder_.empty() ? std::nullopt : package->Read(resource_folder_ + utf8);
      },
      report_missing);
}

void PaintManager::RegisterImage(const std::wstring& name, cairo_surface_t* surface) {
  images_.Put(Package::NormalizePath(platform::ToUtf8(name)), surface);
}

cairo_surface_t* PaintManager::FindImage(const std::wstring& name) const {
  return images_.Find(Package::NormalizePath(platform::ToUtf8(name)));
}

void PaintManager::AttachRoot(std::unique_ptr<Control> root) {
  // The hot, pressed and focused controls belong to the old tree, so they are forgotten before it
  // goes.
  ResetMouseState();
  focus_ = nullptr;
  root_ = std::move(root);
  if (!root_) return;
  root_->SetManager(this, nullptr);
  // Until the host reports a client size, the size from the window attributes is used.
  if (client_.IsEmpty()) client_ = attributes_.size;
  NeedUpdate();
}

Control* PaintManager::FindControl(const std::wstring& name) const {
  return root_ ? root_->FindControl(name) : nullptr;
}

Control* PaintManager::FindSubControlByName(Control* parent, const std::wstring& name) const {
  return parent ? parent->FindControl(name) : nullptr;
}

void PaintManager::AddNotifier(INotifyUI* notifier) {
  // Null and duplicate notifiers are ignored, so each notifier hears a notification once.
  if (notifier && std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end()) {
    notifiers_.push_back(notifier);
  }
}

void PaintManager::RemoveNotifier(INotifyUI* notifier) {
  std::erase(notifiers_, notifier);
}

void PaintManager::SendNotify(Control* sender, const std::string& type, std::uintptr_t wparam,
                              std::intptr_t lparam) {
  ui::Notify msg{type, sender, wparam, lparam, {}};
  SendNotify(msg);
}

void PaintManager::SendNotify(ui::Notify& msg) {
  // A notifier may add or remove notifiers while it runs.
  const std::vector<INotifyUI*> notifiers = notifiers_;
  for (INotifyUI* notifier : notifiers) {
    // A notifier removed by an earlier one during this send is skipped; one added during it waits
    // for the next send.
    if (std::find(notifiers_.begin(), notifiers_.end(), notifier) != notifiers_.end()) {
      notifier->Notify(msg);
    }
  }
}

void PaintManager::SetClientSize(int width, int height) {
  // Negative sizes clamp to zero. An open drop-down is closed because it was placed for the old
  // size.
  client_ = Size{std::max(width, 0), std::max(height, 0)};
  CloseDropDown();
  NeedUpdate();
}

void PaintManager::NeedUpdate() {
  // A NeedUpdate raised while the root is being positioned is dropped instead of starting a nested
  // layout.
  if (!root_ || laying_out_) return;
  laying_out_ = true;
  root_->SetPos(Rect{0, 0, client_.width, client_.height});
  laying_out_ = false;
  Invalidate(Rect{0, 0, client_.width, client_.height});
}

void PaintManager::Invalidate(const Rect& rect) {
  if (invalidate_ && !rect.IsEmpty()) invalidate_(rect);
}

void PaintManager::SetInvalidateCallback(std::function<void(Rect)> callback) {
  invalidate_ = std::move(callback);
}

Control* PaintManager::HitTest(int x, int y) const {
  return root_ ? root_->FindControlAt(x, y) : nullptr;
}

void PaintManager::SetHot(Control* hot, int x, int y) {
  const auto* label = As<Label>(hot);
  const int link = label ? label->LinkAt(x, y) : -1;
  // Moving between links of the same label counts as a change and repaints the label.
  if (hot == hot_ && link == hot_link_) return;
  if (hot_) hot_->Invalidate();
  hot_ = hot;
  hot_link_ = link;
  if (hot_) hot_->Invalidate();
}

void PaintManager::SetInputEnabled(bool enabled) {
  if (enabled == input_enabled_) return;
  input_enabled_ = enabled;
  if (enabled) return;
  CloseDropDown();
  SetHot(nullptr, 0, 0);
  // Repainted before ResetMouseState forgets it, so it stops looking pressed.
  if (pressed_) pressed_->Invalidate();
  ResetMouseState();
}

void PaintManager::OnMouseMove(int x, int y) {
  if (!input_enabled_) return;
  if (drop_down_.IsOpen()) {
    // While the list is open, only its hot row follows the mouse.
    if (drop_down_.SetHotItem(drop_down_.ItemAt(x, y))) Invalidate(drop_down_.GetRect());
    return;
  }
  if (drag_selects_) {
    // After a press in a focusable edit, moving the mouse extends the selection instead of
    // tracking hot controls.
    if (auto* edit = As<Edit>(pressed_)) edit->SetCaretAt(x, y, true);
    return;
  }
  Control* target = HitTest(x, y);
  // While a button is held only the pressed control lights up.
  if (pressed_ && target != pressed_) target = nullptr;
  SetHot(target, x, y);
}

void PaintManager::OnMouseDown(int x, int y) {
  if (!input_enabled_) return;
  if (drop_down_.IsOpen()) {
    Combo* combo = drop_down_.GetCombo();
    const int item = drop_down_.ItemAt(x, y);
    CloseDropDown();
    // The press that closed the list must not act again when the button is released.
    swallow_release_ = true;
    if (item >= 0) combo->SelectItem(item);
    return;
  }
  pressed_ = HitTest(x, y);
  SetHot(pressed_, x, y);
  if (!pressed_) return;
  pressed_->Invalidate();
  // Pressing something that cannot take focus leaves the focus where it was.
  if (pressed_->IsFocusable()) SetFocus(pressed_);
  if (auto* edit = As<Edit>(pressed_)) {
    edit->SetCaretAt(x, y);
    drag_selects_ = edit->IsFocusable();
  }
}

void PaintManager::OnMouseDoubleClick(int x, int y) {
  if (!input_enabled_ || drop_down_.IsOpen()) return;
  auto* edit = As<Edit>(pressed_);
  // pressed_ is the edit hit by the press the host delivers just before this event.
  if (!edit || !edit->IsFocusable()) return;
  // Ends the drag so later moves do not replace the word selection.
  drag_selects_ = false;
  edit->SelectWordAt(x, y);
}

void PaintManager::SetClipboardWriter(std::function<void(const std::wstring&)> writer) {
  clipboard_writer_ = std::move(writer);
}

void PaintManager::WriteClipboard(const std::wstring& text) const {
  if (clipboard_writer_) clipboard_writer_(text);
}

void PaintManager::OnMouseUp(int x, int y) {
  if (!input_enabled_) return;
  if (swallow_release_) {
    swallow_release_ = false;
    // Updates the hot control for where the pointer now is, without clicking.
    OnMouseMove(x, y);
    return;
  }
  Control* pressed = pressed_;
  pressed_ = nullptr;
  drag_selects_ = false;
  if (!pressed) return;
  pressed->Invalidate();
  // A click counts only when the button is released over the control that was pressed; dragging
  // off cancels it.
  if (HitTest(x, y) == pressed) {
    const auto* label = As<Label>(pressed);
    Click(*pressed, label ? label->LinkAt(x, y) : -1);
  }
  // The handlers may have changed the tree; look again.
  if (!drop_down_.IsOpen()) SetHot(HitTest(x, y), x, y);
}

void PaintManager::OnMouseLeave() {
  SetHot(nullptr, 0, 0);
  if (drop_down_.SetHotItem(-1)) Invalidate(drop_down_.GetRect());
}

void PaintManager::OnMouseWheel(int x, int y, int notches) {
  if (!input_enabled_ || !root_) return;
  if (drop_down_.IsOpen()) {
    // Each notch scrolls 40 pixels. The rows moved under the pointer, so the hot row is found
    // again.
    if (drop_down_.ScrollBy(notches * kWheelStep)) {
      drop_down_.SetHotItem(drop_down_.ItemAt(x, y));
      Invalidate(drop_down_.GetRect());
    }
    return;
  }
  BoxLayout* target = nullptr;
  // Document order visits outer layouts first; the last match is innermost.
  root_->FindControlIf([&](Control& c) {
    auto* box = As<BoxLayout>(&c);
    if (box && box->GetScrollRange() > 0 && box->GetPos().Contains(x, y) && c.IsShown()) {
      target = box;
    }
    return false;
  });
  if (!target) return;
  target->SetScrollPos(target->GetScrollPos() + notches * kWheelStep);
  // The content moved under the pointer. No control lights up while a button is held.
  SetHot(pressed_ ? nullptr : HitTest(x, y), x, y);
}

bool PaintManager::IsCaptionAt(int x, int y) const {
  const Rect& c = attributes_.caption;
  // The caption's bottom is a height measured from its top; when it is zero or less, the strip
  // runs from 0 down to top. On a 400-wide client, {0,0,0,30} gives rows 0..30 and {0,24,0,0}
  // gives rows 0..24, both across 0..400.
  const int bottom = c.bottom > 0 ? c.top + c.bottom : c.top;
  const int top = c.bottom > 0 ? c.top : 0;
  const Rect area{c.left, top, client_.width - c.right, bottom};
  // Only bare caption area counts; a control under the point takes the click instead.
  return input_enabled_ && area.Contains(x, y) && !drop_down_.IsOpen() && !HitTest(x, y);
}

bool PaintManager::IsClickableAt(int x, int y) const {
  if (!input_enabled_) return false;
  return drop_down_.IsOpen() ? drop_down_.ItemAt(x, y) >= 0 : HitTest(x, y) != nullptr;
}

std::wstring PaintManager::ToolTipAt(int x, int y, Rect* area) const {
  if (!input_enabled_) return {};
  if (drop_down_.IsOpen() && drop_down_.GetRect().Contains(x, y)) {
    for (const ComboDropDown::Row& row : drop_down_.GetRows()) {
      if (!row.rect.Contains(x, y)) continue;
      *area = row.rect.Intersected(drop_down_.GetRect());
      return drop_down_.GetCombo()->GetItemAt(row.item)->GetToolTip();
    }
    return {};
  }
  const Control* owner = root_ ? ToolTipOwnerAt(*root_, x, y) : nullptr;
  if (!owner) return {};
  *area = owner->GetPos().Intersected(ClientRect());
  return owner->GetToolTip();
}

void PaintManager::SetFocus(Control* control, bool visible) {
  // The ring stands just outside the control.
  constexpr Rect kRingMargin{-3, -3, -3, -3};
  // Deflating by negative margins grows the rectangle by 3 pixels on each side, which erases the
  // old ring and draws the new one: {10,10,50,30} becomes {7,7,53,33}.
  if (focus_) Invalidate(focus_->GetPos().Deflated(kRingMargin));
  focus_ = control;
  focus_visible_ = visible && control;
  if (focus_) Invalidate(focus_->GetPos().Deflated(kRingMargin));
}

bool PaintManager::OnKeyDown(unsigned key, unsigned modifiers) {
  if (!input_enabled_) return false;
  if (drop_down_.IsOpen()) return OnDropDownKey(key);
  if (key == Key::kTab) {
    Control* next =
        NextFocus(root_.get(), focus_, (modifiers & KeyModifier::kShift) == 0, ClientRect());
    if (!next) return false;
    SetFocus(next, true);
    return true;
  }
  // Keys reach the focused control only while it can still take focus within the client area.
  return focus_ && CanTakeFocus(*focus_, ClientRect()) && focus_->OnKey(key, modifiers);
}

bool PaintManager::OnTextInput(std::wstring_view text) {
  // WantsTextInput has already checked that focus_ is set and is an edit.
  return WantsTextInput() && focus_->OnTextInput(text);
}

bool PaintManager::WantsTextInput() const {
  return input_enabled_ && !drop_down_.IsOpen() && focus_ && As<Edit>(focus_) &&
         CanTakeFocus(*focus_, ClientRect());
}

// Up and Down walk the list, Enter and Space choose, Escape and Tab close it.
bool PaintManager::OnDropDownKey(unsigned key) {
  Combo* combo = drop_down_.GetCombo();
  switch (key) {
    case Key::kUp:
    case Key::kDown: {
      // Down steps forward and Up steps back over the visible items, starting from the hot one.
      const int next = combo->NextVisibleItem(drop_down_.GetHotItem(), key == Key::kDown ? 1 : -1);
      if (next >= 0 && drop_down_.SetHotItem(next, true)) Invalidate(drop_down_.GetRect());
      return true;
    }
    case Key::kReturn:
    case Key::kSpace: {
      const int item = drop_down_.GetHotItem();
      CloseDropDown();
      if (item >= 0) combo->SelectItem(item);
      return true;
    }
    case Key::kEscape:
    case Key::kTab:
      CloseDropDown();
      return true;
    default:
      return true;  // the list is modal while open
  }
}

bool PaintManager::Click(Control& control, int link) {
  if (!input_enabled_ || !control.TakesInput()) return false;
  auto* label = As<Label>(&control);
  // A click on a link follows the link instead of activating the label.
  if (label && link >= 0) {
    label->ActivateLink(link);
  } else {
    control.Activate();
  }
  return true;
}

bool PaintManager::PickItem(Combo& combo, int item) {
  const Control* row = combo.GetItemAt(item);
  // Missing or hidden rows cannot be picked, and neither can rows of a combo that takes no input.
  if (!input_enabled_ || !row || !row->IsVisible() || !combo.TakesInput()) return false;
  CloseDropDown();
  combo.SelectItem(item);
  return true;
}

void PaintManager::ShowDropDown(Combo& combo) {
  CloseDropDown();
  drop_down_.Open(combo, client_);
  Invalidate(drop_down_.GetRect());
}

void PaintManager::CloseDropDown() {
  if (!drop_down_.IsOpen()) return;
  Invalidate(drop_down_.GetRect());
  drop_down_.Close();
}

void PaintManager::ResetMouseState() {
  hot_ = nullptr;
  pressed_ = nullptr;
  hot_link_ = -1;
  swallow_release_ = false;
  drag_selects_ = false;
  drop_down_.Close();
}

void PaintManager::Paint(cairo_t* cr) { PaintWindow(cr, *this); }

}  // namespace ui
