#ifndef UI_WINDOW_BASE_H_
#define UI_WINDOW_BASE_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ui/native_window.h"
#include "ui/notifier.h"
#include "ui/paint_manager.h"
#include "ui/rect.h"

namespace ui {

// The base of the application's windows: a skinned layout from the resource
// package shown in a native window (or headless), with Windows-style
// messages and timers delivered through HandleMessage() on the UI thread.
class WindowBase : public INotifyUI, private NativeWindow::Delegate {
 public:
  WindowBase();
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;
  virtual ~WindowBase();

  // Builds GetSkinFolder() + GetSkinFile() from ResourcePackage(), attaches
  // it, creates an undecorated window of the layout's size (`width`/`height`
  // when the layout has none) on a display, or a headless one without, then
  // sends "windowinit" and calls InitWindow(). false when the skin cannot be
  // built or the window already exists.
  bool Create(WindowBase* owner, const std::wstring& title, int x, int y, int width, int height);
  // The window's icon from the image `resource` of the skin package; false
  // (logged, the window keeps the desktop's default) when it cannot be
  // loaded.
  bool SetIcon(const std::wstring& resource);
  // The same, never with a native window.
  bool CreateHeadless();
  // The title given at creation.
  const std::wstring& GetTitle() const { return title_; }
  // The window's role beside its title (see NativeWindow::SetRole).
  void SetRole(const std::wstring& role);

  void CenterWindow();
  void ShowWindow(bool show = true, bool takeFocus = true);
  bool IsWindowVisible() const;
  // Presents the window to the user.
  void BringToFront();
  void Minimize();
  // Brings a minimised window back and presents it (SC_RESTORE).
  void Restore();
  void ResizeClient(int width, int height);
  Rect GetWindowRect() const;
  void MoveWindow(int x, int y, int width, int height);
  // Sends WM_CLOSE to HandleMessage() now; unless a handler keeps the window,
  // it is destroyed (WM_DESTROY, then OnFinalMessage()). `code` is the
  // message's wparam.
  void Close(unsigned code = 0);
  // Queues a message for HandleMessage() on the UI thread. Callable from any
  // thread while the object exists; false (and dropped) once the window is
  // destroyed. Messages still queued at destruction are dropped.
  bool PostMessage(unsigned msg, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);
  // Shows the created window modally: `owner` (may be null) takes no input
  // until the window is destroyed, the window is centred (over the owner it
  // was created with) and shown with focus, and a nested loop keeps
  // dispatching everything meanwhile. Returns the wparam of the first
  // WM_CLOSE this window got; -1 when it was not created; 0 when it went
  // without a WM_CLOSE. A PostQuitMessage() closes the window with 2 and
  // still ends the outer loop. The owner gets back its former state, if it
  // still exists. Nothing of this object is used after the loop, so the
  // window's handlers may delete the object.
  int ShowModal(WindowBase* owner);
  // A disabled window ignores mouse input, keys and the desktop's close
  // request; posted messages and timers still arrive.
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const;
  // The owner given at creation, while the owner's window exists; else
  // nullptr.
  WindowBase* GetOwner() const;

  // WM_TIMER with wparam = id every `elapseMs`; setting an id again restarts it.
  bool SetTimer(unsigned id, unsigned elapseMs);
  bool KillTimer(unsigned id);
  bool HasTimer(unsigned id) const { return timers_.contains(id); }

  PaintManager& GetPaintManager() { return manager_; }
  // Created and not yet destroyed.
  bool IsWindow() const;
  bool IsHeadless() const;
  // The platform window; nullptr when there is none.
  NativeWindow* GetNativeWindow() const { return native_.get(); }

 protected:
  virtual std::wstring GetWindowClassName() const = 0;
  virtual std::wstring GetSkinFolder() const { return L""; }
  virtual std::wstring GetSkinFile() const = 0;
  virtual void InitWindow() {}
  virtual void OnClick(ui::Notify&) {}
  virtual void OnItemSelect(ui::Notify&) {}
  virtual void OnSelectChanged(ui::Notify&) {}
  // A key pressed in the window (a ui::Key) that neither the keyboard
  // focus nor an open drop-down used, after HandleMessage() left WM_KEYDOWN
  // to the base.
  virtual void OnKeyDown(unsigned /*key*/) {}
  // The desktop asked the window to close (its close button, Alt+F4); the
  // default closes it with code 0.
  virtual void OnDesktopCloseRequest() { Close(); }
  // Routes "click", "itemselect" and "selectchanged" to the three above.
  void Notify(ui::Notify& msg) override;
  // The default handles WM_CLOSE by destroying the window and WM_KEYDOWN by
  // calling OnKeyDown(). A message left
  // unhandled gets that default too, so an override that keeps the window
  // open on WM_CLOSE must set `handled`.
  virtual std::intptr_t HandleMessage(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam,
                                      bool& handled);
  // After the window is destroyed; the object itself stays alive.
  virtual void OnFinalMessage() {}

 private:
  // Shared with queued messages, which must not reach a destroyed window.
  struct Liveness {
    explicit Liveness(WindowBase* w) : window(w) {}
    std::atomic<bool> alive{true};
    WindowBase* const window;
    std::optional<std::uintptr_t> close_code;  // the first WM_CLOSE's; UI thread
    // While the window is shown modally: gives its owner back its input
    // when it was the last box over it. Run once, as the window is
    // destroyed or its loop ends.
    std::function<void()> release_owner;  // UI thread
    // As an owner: the boxes shown modally over it, and whether it took
    // input before the first. UI thread.
    int modal_boxes = 0;
    bool enabled_before_boxes = true;
  };

  // Runs and clears `liveness`'s release_owner, if it is set.
  static void ReleaseOwner(Liveness& liveness);

  bool CreateWindow(WindowBase* owner, const std::wstring& title, int x, int y, int width,
                    int height, bool headless);
  void Dispatch(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam);
  void Destroy();
  void TearDown();
  std::shared_ptr<Liveness> CurrentLiveness() const;

  void OnCloseRequested() override;
  void OnClientSizeChanged(int width, int height) override;
  void OnKeyPressed(unsigned key, unsigned modifiers) override;
  void OnTextInput(std::wstring_view text) override;

  PaintManager manager_;
  std::unique_ptr<NativeWindow> native_;
  std::wstring title_;
  mutable std::mutex liveness_mutex_;
  std::shared_ptr<Liveness> liveness_;
  std::shared_ptr<Liveness> owner_liveness_;
  std::map<unsigned, unsigned> timers_;  // window timer id -> loop timer
};

}  // namespace ui

#endif  // UI_WINDOW_BASE_H_
