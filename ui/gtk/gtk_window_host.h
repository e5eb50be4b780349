#ifndef UI_GTK_GTK_WINDOW_HOST_H_
#define UI_GTK_GTK_WINDOW_HOST_H_

#include <gtk/gtk.h>

#include <memory>

#include "ui/native_window.h"

namespace ui {

class AccessibleTree;

// An undecorated GtkWindow showing a PaintManager: drawing, mouse input,
// keys and typed text, dragging by the caption, closing through the
// delegate, the rounded shape of `roundcorner` and the controls told to
// screen readers. A window with an owner is a dialog, one without a frame.
class GtkWindowHost : public NativeWindow {
 public:
  GtkWindowHost(Delegate& delegate, PaintManager& manager, GtkWindowHost* owner,
                const std::wstring& class_name, Size client);
  ~GtkWindowHost() override;

  GtkWidget* GetWidget() const { return window_; }

  bool IsHeadless() const override { return false; }
  void SetTitle(const std::wstring& title) override;
  void SetIcon(cairo_surface_t* icon) override;
  void SetRole(const std::wstring& role) override;
  void Show(bool show, bool take_focus) override;
  bool IsVisible() const override;
  void Present() override;
  void Minimize() override;
  void Restore() override;
  void Center() override;
  Rect GetRect() const override;
  void Move(int x, int y) override;
  void ResizeClient(int width, int height) override;
  void Invalidate(const Rect& rect) override;

 private:
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
  static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnScroll(GtkWidget* widget, GdkEventScroll* event, gpointer self);
  static gboolean OnLeave(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
  static gboolean OnQueryTooltip(GtkWidget* widget, gint x, gint y, gboolean keyboard_mode,
                                 GtkTooltip* tooltip, gpointer self);
  static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean OnKeyRelease(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean OnFocusChange(GtkWidget* widget, GdkEventFocus* event, gpointer self);
  static void OnCommit(GtkIMContext* im, gchar* text, gpointer self);
  static void OnRealize(GtkWidget* widget, gpointer self);
  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void OnSizeAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);

  // Types the clipboard's text into the focused field.
  void Paste();
  // Tells the input method where the focused field's caret is, for its popup.
  void PlaceInputMethod();
  void UpdateCursor(int x, int y);
  void UpdateShape(int width, int height);
  // For a see-through layout on a compositing desktop: a visual with alpha.
  void UseAlphaVisual();

  Delegate& delegate_;
  PaintManager& manager_;
  GtkWidget* window_;
  GtkWidget* area_;
  // Composes typed text (dead keys, CJK input methods) for the focused field.
  GtkIMContext* im_;
  std::unique_ptr<AccessibleTree> accessibility_;
  bool hand_cursor_ = false;
  bool alpha_visual_ = false;
  // The size asked for: GTK reports a window's real size only once it is
  // mapped, and centring happens before that.
  Size client_;
};

}  // namespace ui

#endif  // UI_GTK_GTK_WINDOW_HOST_H_
