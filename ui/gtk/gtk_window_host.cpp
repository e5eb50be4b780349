#include "ui/gtk/gtk_window_host.h"

#include <gdk/gdkx.h>

#include <array>
#include <cstdint>
#include <functional>

#include "ui/cairo_shapes.h"
#include "ui/gtk/accessible_tree.h"
#include "ui/gtk/held_keys.h"
#include "ui/gtk/skin_canvas.h"
#include "ui/edit.h"
#include "ui/keys.h"
#include "ui/paint_manager.h"
#include "platform/utf8.h"

namespace ui {
namespace {

GtkWindowHost* Self(gpointer self) { return static_cast<GtkWindowHost*>(self); }

// The host of a toplevel, for callbacks that may outlive it.
constexpr char kHostKey[] = "stub-window-host";

GWeakRef* NewWeakRef(GtkWidget* widget) {
  auto* ref = new GWeakRef;
  g_weak_ref_init(ref, widget);
  return ref;
}

// The library's key for a GDK key value; 0 for keys windows are not told of.
unsigned KeyOf(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return Key::kReturn;
    case GDK_KEY_Escape:
      return Key::kEscape;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
      return Key::kTab;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return Key::kSpace;
    case GDK_KEY_BackSpace:
      return Key::kBack;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      return Key::kDelete;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      return Key::kHome;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      return Key::kEnd;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return Key::kLeft;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return Key::kRight;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return Key::kUp;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return Key::kDown;
    default:
      return 0;
  }
}

// The Latin letter of a key by its place, whatever the layout (Cyrillic,
// Arabic...) or Caps Lock makes of it; else the key's own value, lowered.
guint LatinLetterOf(const GdkEventKey* event) {
  guint latin = 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
  gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, GdkModifierType(0), 0,
                                      &latin, nullptr, nullptr, nullptr);
  latin = gdk_keyval_to_lower(latin);
  return latin >= GDK_KEY_a && latin <= GDK_KEY_z ? latin : gdk_keyval_to_lower(event->keyval);
}

// Ctrl+V and Shift+Insert.
bool IsPaste(const GdkEventKey* event) {
  if ((event->state & GDK_SHIFT_MASK) && (event->keyval == GDK_KEY_Insert || event->keyval == GDK_KEY_KP_Insert)) {
    return true;
  }
  return (event->state & GDK_CONTROL_MASK) && LatinLetterOf(event) == GDK_KEY_v;
}

// A field's own Ctrl shortcuts (select all, copy, cut); 0 for others.
unsigned FieldShortcutOf(const GdkEventKey* event) {
  if ((event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) != GDK_CONTROL_MASK) {
    return 0;
  }
  switch (LatinLetterOf(event)) {
    case GDK_KEY_a:
      return Key::kA;
    case GDK_KEY_c:
      return Key::kC;
    case GDK_KEY_x:
      return Key::kX;
    default:
      return 0;
  }
}

// Keys that answer or act (press a button, answer a box, ask to close) act
// once per press: holding one must not also answer what its press opened.
bool ActsOncePerPress(unsigned key) {
  return key == Key::kReturn || key == Key::kSpace || key == Key::kEscape;
}

// One for all windows: a held key's repeats follow the focus to a new one.
HeldKeys& KeysHeld() {
  static HeldKeys keys;
  return keys;
}

// Whether a key is down now, as the X server has it; elsewhere every key
// counts as down, so that held keys are only ever forgotten by a release.
std::function<bool(std::uint16_t)> KeysDownNow(GdkDisplay* display) {
  if (!GDK_IS_X11_DISPLAY(display)) return [](std::uint16_t) { return true; };
  std::array<char, 32> keys{};
  XQueryKeymap(GDK_DISPLAY_XDISPLAY(display), keys.data());
  return [keys](std::uint16_t code) { return code < 256 && (keys[code / 8] >> (code % 8)) & 1; };
}

}  // namespace

GtkWindowHost::GtkWindowHost(Delegate& delegate, PaintManager& manager, GtkWindowHost* owner,
                             const std::wstring& class_name, Size client)
    : delegate_(delegate),
      manager_(manager),
      window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      area_(NewSkinCanvas()),
      im_(gtk_im_multicontext_new()),
      accessibility_(std::make_unique<AccessibleTree>(manager, area_)) {
  g_object_set_data(G_OBJECT(window_), kHostKey, this);
  gtk_widget_set_name(window_, platform::ToUtf8(class_name).c_str());
  gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_widget_set_app_paintable(window_, TRUE);
  UseAlphaVisual();
  gtk_widget_add_events(area_, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                   GDK_BUTTON_RELEASE_MASK | GDK_LEAVE_NOTIFY_MASK |
                                   GDK_SCROLL_MASK);
  gtk_container_add(GTK_CONTAINER(window_), area_);
  if (owner) {
    gtk_window_set_transient_for(GTK_WINDOW(window_), GTK_WINDOW(owner->window_));
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    atk_object_set_role(gtk_widget_get_accessible(window_), ATK_ROLE_DIALOG);
    // A dialog is described by its texts, which must be there when it maps:
    // its controls are described from the start.
    gtk_widget_get_accessible(area_);
  }
  ResizeClient(client.width, client.height);

  g_signal_connect(area_, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(area_, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(area_, "button-press-event", G_CALLBACK(OnButtonPress), this);
  g_signal_connect(area_, "button-release-event", G_CALLBACK(OnButtonRelease), this);
  g_signal_connect(area_, "scroll-event", G_CALLBACK(OnScroll), this);
  g_signal_connect(area_, "leave-notify-event", G_CALLBACK(OnLeave), this);
  gtk_widget_set_has_tooltip(area_, TRUE);
  g_signal_connect(area_, "query-tooltip", G_CALLBACK(OnQueryTooltip), this);
  g_signal_connect(area_, "size-allocate", G_CALLBACK(OnSizeAllocate), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  // Before GtkWindow's own handler, whose Tab would move GTK's focus among
  // widgets the window does not have.
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);
  g_signal_connect(window_, "key-release-event", G_CALLBACK(OnKeyRelease), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(OnFocusChange), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(OnFocusChange), this);
  // The input method shows what is being composed in its own window.
  gtk_im_context_set_use_preedit(im_, FALSE);
  g_signal_connect(im_, "commit", G_CALLBACK(OnCommit), this);
  g_signal_connect(area_, "realize", G_CALLBACK(OnRealize), this);
  manager_.SetClipboardWriter([this](const std::wstring& text) {
    gtk_clipboard_set_text(gtk_widget_get_clipboard(window_, GDK_SELECTION_CLIPBOARD),
                           platform::ToUtf8(text).c_str(), -1);
  });
}

GtkWindowHost::~GtkWindowHost() {
  manager_.SetClipboardWriter(nullptr);
  accessibility_.reset();
  g_signal_handlers_disconnect_by_data(area_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(im_, this);
  g_object_set_data(G_OBJECT(window_), kHostKey, nullptr);
  gtk_im_context_set_client_window(im_, nullptr);
  g_object_unref(im_);
  // A dialog that had the focus hands it back to its owner, as window
  // managers do; without one the keys would go nowhere until a click.
  GtkWindow* owner = gtk_window_get_transient_for(GTK_WINDOW(window_));
  const bool had_focus = gtk_window_is_active(GTK_WINDOW(window_));
  gtk_widget_destroy(window_);
  if (owner && had_focus && gtk_widget_get_visible(GTK_WIDGET(owner))) {
    gtk_window_present_with_time(owner, gtk_get_current_event_time());
  }
  // Off the screen now, not at the loop's next turn: what runs until then
  // (a close report, the shutdown waits) must not show a frozen window.
  gdk_display_flush(gdk_display_get_default());
}

void GtkWindowHost::SetTitle(const std::wstring& title) {
  gtk_window_set_title(GTK_WINDOW(window_), platform::ToUtf8(title).c_str());
}

void GtkWindowHost::SetIcon(cairo_surface_t* icon) {
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(icon, 0, 0, cairo_image_surface_get_width(icon),
                                                  cairo_image_surface_get_height(icon));
  if (!pixbuf) return;
  gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
  g_object_unref(pixbuf);
}

void GtkWindowHost::SetRole(const std::wstring& role) {
  gtk_window_set_role(GTK_WINDOW(window_), platform::ToUtf8(role).c_str());
}

void GtkWindowHost::Show(bool show, bool take_focus) {
  if (!show) {
    gtk_widget_hide(window_);
    return;
  }
  gtk_window_set_focus_on_map(GTK_WINDOW(window_), take_focus);
  // Readers hear of the window as it is when it maps.
  accessibility_->Refresh();
  gtk_widget_show_all(window_);
  if (take_focus) gtk_window_present(GTK_WINDOW(window_));
}

bool GtkWindowHost::IsVisible() const { return gtk_widget_get_visible(window_); }

void GtkWindowHost::Present() { gtk_window_present(GTK_WINDOW(window_)); }

void GtkWindowHost::Minimize() { gtk_window_iconify(GTK_WINDOW(window_)); }

void GtkWindowHost::Restore() {
  gtk_window_deiconify(GTK_WINDOW(window_));
  gtk_window_present(GTK_WINDOW(window_));
}

void GtkWindowHost::Center() {
  GtkWindow* owner = gtk_window_get_transient_for(GTK_WINDOW(window_));
  GdkRectangle area{0, 0, 0, 0};
  if (owner) {
    gtk_window_get_position(owner, &area.x, &area.y);
    gtk_window_get_size(owner, &area.width, &area.height);
  } else {
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    gdk_monitor_get_workarea(monitor, &area);
  }
  gtk_window_move(GTK_WINDOW(window_), area.x + (area.width - client_.width) / 2,
                  area.y + (area.height - client_.height) / 2);
}

Rect GtkWindowHost::GetRect() const {
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  return Rect{x, y, x + client_.width, y + client_.height};
}

void GtkWindowHost::Move(int x, int y) { gtk_window_move(GTK_WINDOW(window_), x, y); }

void GtkWindowHost::ResizeClient(int width, int height) {
  // The window is not resizable, so it takes exactly the area's size.
  client_ = Size{std::max(width, 1), std::max(height, 1)};
  gtk_widget_set_size_request(area_, client_.width, client_.height);
  gtk_window_resize(GTK_WINDOW(window_), client_.width, client_.height);
}

void GtkWindowHost::Invalidate(const Rect& rect) {
  gtk_widget_queue_draw_area(area_, rect.left, rect.top, rect.Width(), rect.Height());
  // Whatever a reader is told is drawn: what was not repainted did not change.
  accessibility_->Invalidate();
}

void GtkWindowHost::UpdateCursor(int x, int y) {
  const bool hand = manager_.IsClickableAt(x, y);
  if (hand == hand_cursor_) return;
  hand_cursor_ = hand;
  GdkWindow* window = gtk_widget_get_window(area_);
  if (!window) return;
  GdkCursor* cursor =
      hand ? gdk_cursor_new_from_name(gdk_window_get_display(window), "pointer") : nullptr;
  gdk_window_set_cursor(window, cursor);
  if (cursor) g_object_unref(cursor);
}

void GtkWindowHost::UseAlphaVisual() {
  if (!manager_.GetWindowAttributes().transparent) return;
  GdkScreen* screen = gtk_widget_get_screen(window_);
  GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
  if (!visual || !gdk_screen_is_composited(screen)) return;
  gtk_widget_set_visual(window_, visual);
  alpha_visual_ = true;
}

void GtkWindowHost::UpdateShape(int width, int height) {
  const Size round = manager_.GetWindowAttributes().round_corner;
  if (round.IsEmpty() || width <= 0 || height <= 0) return;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
  cairo_t* cr = cairo_create(mask);
  RoundedRectPath(cr, Rect{0, 0, width, height}, round);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_region_t* region = gdk_cairo_region_create_from_surface(mask);
  gtk_widget_shape_combine_region(window_, region);
  cairo_region_destroy(region);
  cairo_surface_destroy(mask);
}

// The handlers below hand the event on last: a notification raised by the
// manager may close the window and destroy this host.

gboolean GtkWindowHost::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  if (Self(self)->manager_.GetWindowAttributes().transparent) {
    // Where the layout leaves pixels see-through, nothing of an earlier
    // frame may stay: clear to clear with an alpha visual, else to white.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (Self(self)->alpha_visual_) cairo_set_source_rgba(cr, 0, 0, 0, 0);
    else cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  Self(self)->manager_.Paint(cr);
  return TRUE;
}

gboolean GtkWindowHost::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self) {
  const int x = static_cast<int>(event->x);
  const int y = static_cast<int>(event->y);
  Self(self)->UpdateCursor(x, y);
  Self(self)->manager_.OnMouseMove(x, y);
  return TRUE;
}

// GTK asks when the pointer rests; the tip stays while the pointer is in
// the area given, and is asked for again when it leaves.
gboolean GtkWindowHost::OnQueryTooltip(GtkWidget*, gint x, gint y, gboolean keyboard_mode,
                                       GtkTooltip* tooltip, gpointer self) {
  if (keyboard_mode) return FALSE;
  Rect area;
  const std::wstring text = Self(self)->manager_.ToolTipAt(x, y, &area);
  if (text.empty()) return FALSE;
  gtk_tooltip_set_text(tooltip, platform::ToUtf8(text).c_str());
  const GdkRectangle tip_area{area.left, area.top, area.Width(), area.Height()};
  gtk_tooltip_set_tip_area(tooltip, &tip_area);
  return TRUE;
}

gboolean GtkWindowHost::OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
  if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
  const int x = static_cast<int>(event->x);
  const int y = static_cast<int>(event->y);
  GtkWindowHost* host = Self(self);
  // The double click's second press came as a press of its own before.
  if (event->type == GDK_2BUTTON_PRESS) host->manager_.OnMouseDoubleClick(x, y);
  if (event->type != GDK_BUTTON_PRESS) return TRUE;
  if (host->manager_.IsCaptionAt(x, y)) {
    gtk_window_begin_move_drag(GTK_WINDOW(host->window_), static_cast<int>(event->button),
                               static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                               event->time);
    return TRUE;
  }
  host->manager_.OnMouseDown(x, y);
  return TRUE;
}

gboolean GtkWindowHost::OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
  if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
  Self(self)->manager_.OnMouseUp(static_cast<int>(event->x), static_cast<int>(event->y));
  return TRUE;
}

gboolean GtkWindowHost::OnScroll(GtkWidget*, GdkEventScroll* event, gpointer self) {
  const int notches = event->direction == GDK_SCROLL_DOWN ? 1
                      : event->direction == GDK_SCROLL_UP ? -1
                                                          : 0;
  if (notches != 0) {
    Self(self)->manager_.OnMouseWheel(static_cast<int>(event->x), static_cast<int>(event->y),
                                      notches);
  }
  return TRUE;
}

gboolean GtkWindowHost::OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer self) {
  if (event->mode == GDK_CROSSING_NORMAL) Self(self)->manager_.OnMouseLeave();
  return FALSE;
}

gboolean GtkWindowHost::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
  GtkWindowHost* host = Self(self);
  const bool repeat = KeysHeld().Press(event->hardware_keycode, event->time);
  const bool typing = host->manager_.WantsTextInput();
  if (typing) {
    host->PlaceInputMethod();
    if (IsPaste(event)) {
      host->Paste();
      return TRUE;
    }
    if (const unsigned shortcut = FieldShortcutOf(event)) {
      host->delegate_.OnKeyPressed(shortcut, KeyModifier::kControl);
      return TRUE;
    }
  }
  // Other shortcuts with modifiers belong to the desktop.
  if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) return FALSE;
  if (typing && gtk_im_context_filter_keypress(host->im_, event)) return TRUE;
  const unsigned key = KeyOf(event->keyval);
  if (key == 0) return FALSE;
  if (repeat && ActsOncePerPress(key)) return TRUE;
  const bool shift = (event->state & GDK_SHIFT_MASK) || event->keyval == GDK_KEY_ISO_Left_Tab;
  host->delegate_.OnKeyPressed(key, shift ? unsigned{KeyModifier::kShift} : 0u);
  return TRUE;
}

gboolean GtkWindowHost::OnKeyRelease(GtkWidget*, GdkEventKey* event, gpointer self) {
  GtkWindowHost* host = Self(self);
  KeysHeld().Release(event->hardware_keycode);
  return host->manager_.WantsTextInput() && gtk_im_context_filter_keypress(host->im_, event);
}

void GtkWindowHost::OnCommit(GtkIMContext*, gchar* text, gpointer self) {
  Self(self)->delegate_.OnTextInput(platform::FromUtf8(text));
}

gboolean GtkWindowHost::OnFocusChange(GtkWidget*, GdkEventFocus* event, gpointer self) {
  GtkIMContext* im = Self(self)->im_;
  if (event->in) {
    // A key let go while no window of ours had the focus is no longer held.
    KeysHeld().ForgetReleased(KeysDownNow(gdk_window_get_display(event->window)));
    gtk_im_context_focus_in(im);
  } else {
    gtk_im_context_focus_out(im);
  }
  return FALSE;
}

void GtkWindowHost::PlaceInputMethod() {
  const auto* edit = As<Edit>(manager_.GetFocus());
  if (!edit) return;
  const Rect caret = edit->GetCaretRect();
  GdkRectangle area{caret.left, caret.top, 1, caret.Height()};
  gtk_im_context_set_cursor_location(im_, &area);
}

void GtkWindowHost::Paste() {
  // Asynchronous: waiting for the clipboard's owner would stall the loop.
  gtk_clipboard_request_text(
      gtk_widget_get_clipboard(window_, GDK_SELECTION_CLIPBOARD),
      [](GtkClipboard*, const gchar* text, gpointer data) {
        auto* weak = static_cast<GWeakRef*>(data);
        GObject* alive = static_cast<GObject*>(g_weak_ref_get(weak));
        g_weak_ref_clear(weak);
        delete weak;
        if (!alive) return;
        auto* host = static_cast<GtkWindowHost*>(g_object_get_data(alive, kHostKey));
        if (host && text) host->delegate_.OnTextInput(platform::FromUtf8(text));
        g_object_unref(alive);
      },
      NewWeakRef(window_));
}

gboolean GtkWindowHost::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  Self(self)->delegate_.OnCloseRequested();
  return TRUE;  // the window decides itself whether and when it goes away
}

void GtkWindowHost::OnRealize(GtkWidget* widget, gpointer self) {
  gtk_im_context_set_client_window(Self(self)->im_, gtk_widget_get_window(widget));
}

void GtkWindowHost::OnSizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer self) {
  Self(self)->UpdateShape(allocation->width, allocation->height);
  Self(self)->delegate_.OnClientSizeChanged(allocation->width, allocation->height);
}

}  // namespace ui
