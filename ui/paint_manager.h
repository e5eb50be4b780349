#ifndef UI_PAINT_MANAGER_H_
#define UI_PAINT_MANAGER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/combo_drop_down.h"
#include "ui/control.h"
#include "ui/font.h"
#include "ui/image_cache.h"
#include "ui/notifier.h"
#include "ui/package.h"
#include "ui/window_attributes.h"

typedef struct _cairo cairo_t;

namespace ui {

class Combo;

// The model of one window, independent of any screen: window attributes,
// fonts, the control tree, mouse state and notifications. The host feeds it
// input in client pixels and lets it paint.
class PaintManager {
 public:
  PaintManager();
  PaintManager(const PaintManager&) = delete;
  PaintManager& operator=(const PaintManager&) = delete;
  ~PaintManager();

  const WindowAttributes& GetWindowAttributes() const { return attributes_; }
  void SetWindowAttributes(const WindowAttributes& attributes);

  void AddFont(int id, const Font& font, bool is_default = false);
  // Font `id`; the default font when there is no such entry.
  const Font& GetFont(int id) const;
  const FontTable& GetFonts() const { return fonts_; }
  // The language of the window's texts (a BCP 47 tag such as "zh-CN"):
  // fonts are chosen for it, so Han characters take that language's forms
  // whatever the desktop's locale. Empty: the locale decides.
  void SetTextLanguage(std::string tag);
  const std::string& GetTextLanguage() const { return text_language_; }
  // `<Default>` styles by name; empty when there is none.
  void SetDefaultAttribute(const std::wstring& name, std::wstring value);
  std::wstring GetDefaultAttribute(const std::wstring& name) const;

  // Where images come from: this package, else the process-wide one. Paths
  // missing at the package root are looked up in `folder` (the skin folder).
  void SetPackage(std::shared_ptr<Package> package);
  std::shared_ptr<Package> GetPackage() const;
  void SetResourceFolder(std::string folder);
  // The decoded image for a layout path; nullptr when it cannot be loaded.
  cairo_surface_t* GetImage(const std::wstring& path);
  // The image for a surface of `scale` device pixels per client pixel: from
  // 2 up, its twin drawn at twice the size ("name@2x.png" beside it) when
  // the package has one, else the image itself.
  cairo_surface_t* GetImage(const std::wstring& path, int scale);
  // Images drawn by the program, found by GetImage under `name` from then
  // on; the manager takes ownership.
  void RegisterImage(const std::wstring& name, cairo_surface_t* surface);
  // A registered or already loaded image; nullptr otherwise, without loading.
  cairo_surface_t* FindImage(const std::wstring& name) const;

  // Takes the control tree, attaches it and lays it out.
  void AttachRoot(std::unique_ptr<Control> root);
  Control* GetRoot() const { return root_.get(); }
  Control* FindControl(const std::wstring& name) const;
  Control* FindSubControlByName(Control* parent, const std::wstring& name) const;

  void AddNotifier(INotifyUI* notifier);
  void RemoveNotifier(INotifyUI* notifier);
  void SendNotify(Control* sender, const std::string& type, std::uintptr_t wparam = 0,
                  std::intptr_t lparam = 0);
  void SendNotify(ui::Notify& msg);

  // Lays the tree out for a new client size.
  void SetClientSize(int width, int height);
  Size GetClientSize() const { return client_; }
  // Something changed size or visibility: lay out again and repaint.
  void NeedUpdate();
  void Invalidate(const Rect& rect);
  // Called with the area to repaint.
  void SetInvalidateCallback(std::function<void(Rect)> callback);

  // A disabled window (the owner of a modal one) ignores mouse input and
  // has no caption to drag; disabling drops a press and a hot control.
  void SetInputEnabled(bool enabled);
  bool IsInputEnabled() const { return input_enabled_; }

  void OnMouseMove(int x, int y);
  void OnMouseDown(int x, int y);
  void OnMouseUp(int x, int y);
  // The second press of a double click, after its OnMouseDown(): selects
  // the word under it in a field.
  void OnMouseDoubleClick(int x, int y);
  void OnMouseLeave();
  // Scrolls the innermost scrolling layout under the point by `notches` of
  // the wheel (positive: down).
  void OnMouseWheel(int x, int y, int notches);
  // In the caption area and not over an enabled control that takes the mouse.
  bool IsCaptionAt(int x, int y) const;
  // Over an enabled control that takes the mouse (for the pointer shape).
  bool IsClickableAt(int x, int y) const;
  // The tool tip the layout gives for a point: that of the drop-down row
  // under it, else of the innermost visible control under it that has one;
  // `area` is where the tip holds. Empty when there is none or input is off.
  std::wstring ToolTipAt(int x, int y, Rect* area) const;
  Control* GetHotControl() const { return hot_; }
  Control* GetPressedControl() const { return pressed_; }
  // The hovered markup link of the hot control, or -1.
  int GetHotLink() const { return hot_link_; }

  // The keyboard focus: where keys and typed text go. The mark around it
  // shows only once the keyboard moved it; a click focuses without a mark.
  Control* GetFocus() const { return focus_; }
  bool IsFocusVisible() const { return focus_visible_; }
  void SetFocus(Control* control, bool visible = false);
  // A key (ui::Key) with its ui::KeyModifier flags: Tab and Shift+Tab move
  // the focus, an open drop-down takes its keys, then the focused control.
  // false when nothing used the key, so the window may.
  bool OnKeyDown(unsigned key, unsigned modifiers);
  // Typed text for the focused control; false when nothing took it.
  bool OnTextInput(std::wstring_view text);
  // Whether typed text has a taker (the host then runs its input method).
  bool WantsTextInput() const;
  // A click on `control` (on link `link` of its markup when >= 0) as the
  // mouse makes one: a "link" notification, else Activate(). false, and
  // nothing happens, while input is off or the control is hidden or disabled.
  bool Click(Control& control, int link = -1);
  // Selects item `item` of `combo` as a click on its row in the drop-down
  // does, closing the drop-down; false as for Click(), or for a hidden item.
  bool PickItem(Combo& combo, int item);

  // Where a field's Copy and Cut put text: the desktop's clipboard for a
  // window on a display; nowhere until one is set.
  void SetClipboardWriter(std::function<void(const std::wstring&)> writer);
  void WriteClipboard(const std::wstring& text) const;

  void ShowDropDown(Combo& combo);
  const ComboDropDown& GetDropDown() const { return drop_down_; }

  void Paint(cairo_t* cr);

 private:
  // `utf8` from the package; a missing file is logged when `report_missing`.
  cairo_surface_t* LoadImage(const std::string& utf8, bool report_missing);
  Control* HitTest(int x, int y) const;
  void SetHot(Control* hot, int x, int y);
  void CloseDropDown();
  bool OnDropDownKey(unsigned key);
  void ResetMouseState();
  Rect ClientRect() const { return Rect{0, 0, client_.width, client_.height}; }

  WindowAttributes attributes_;
  FontTable fonts_;
  int default_font_ = -1;
  std::string text_language_;
  std::map<std::wstring, std::wstring> defaults_;
  std::shared_ptr<Package> package_;
  std::string resource_folder_;
  ImageCache images_;
  std::unique_ptr<Control> root_;
  std::vector<INotifyUI*> notifiers_;
  Size client_;
  bool laying_out_ = false;
  std::function<void(Rect)> invalidate_;
  Control* hot_ = nullptr;
  Control* pressed_ = nullptr;
  int hot_link_ = -1;
  ComboDropDown drop_down_;
  bool swallow_release_ = false;  // the press closed the drop-down
  bool drag_selects_ = false;  // the pressed field selects as the mouse moves
  std::function<void(const std::wstring&)> clipboard_writer_;
  bool input_enabled_ = true;
  Control* focus_ = nullptr;
  bool focus_visible_ = false;
};

}  // namespace ui

#endif  // UI_PAINT_MANAGER_H_
