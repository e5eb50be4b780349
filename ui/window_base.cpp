/*
 * Implements WindowBase's lifecycle. CreateWindow builds the skin into the paint manager, makes a
 * fresh Liveness record and the native window, then sends "windowinit" and calls InitWindow. Close
 * and Destroy end it, and TearDown releases the resources. Every message, whether from Close,
 * timers, posted tasks or native delegate callbacks, goes through Dispatch into the virtual
 * HandleMessage. The shared Liveness record is the state they all check: queued tasks and modal
 * loops hold it and test `alive`, and modal boxes use their owner's record to count themselves and
 * restore its input state.
 */
#include "ui/window_base.h"

#include <easylogging++.h>

#include <utility>

#include "ui/builder.h"
#include "ui/message_loop.h"
#include "ui/messages.h"
#include "ui/resources.h"
#include "ui/ui_tasks.h"
#include "platform/utf8.h"

namespace ui {
namespace {

std::string SkinPath(const std::wstring& folder, const std::wstring& file) {
  std::wstring path = folder;
  // A separator is added only when the folder is non-empty and lacks one: "skins" and "main.xml"
  // give "skins/main.xml", and an empty folder leaves the file name alone.
  if (!path.empty() && path.back() != L'/' && path.back() != L'\\') path.push_back(L'/');
  return platform::ToUtf8(path + file);
}

}  // namespace

WindowBase::WindowBase() = default;

WindowBase::~WindowBase() {
  // Derived parts are gone: no handler may run any more.
  TearDown();
  manager_.RemoveNotifier(this);
}

bool WindowBase::Create(WindowBase* owner, const std::wstring& title, int x, int y, int width,
                        int height) {
  return CreateWindow(owner, title, x, y, width, height, false);
}

bool WindowBase::CreateHeadless() { return CreateWindow(nullptr, L"", 0, 0, 0, 0, true); }

bool WindowBase::CreateWindow(WindowBase* owner, const std::wstring& title, int x, int y,
                              int width, int height, bool headless) {
  // An existing window is not rebuilt; a destroyed one may be created again, because it then gets
  // a new Liveness.
  if (IsWindow()) return false;
  const std::shared_ptr<Package> package = ResourcePackage();
  const std::string path = SkinPath(GetSkinFolder(), GetSkinFile());
  if (!package) {
    LOG(INFO) << "window " << platform::ToUtf8(GetWindowClassName()) << ": no skin package";
    return false;
  }
  std::string error;
  std::unique_ptr<Control> root = Build(*package, path, &manager_, &error);
  if (!root) {
    LOG(INFO) << "window " << platform::ToUtf8(GetWindowClassName()) << ": " << error;
    return false;
  }
  manager_.SetPackage(package);
  manager_.SetInputEnabled(true);
  manager_.AddNotifier(this);
  manager_.AttachRoot(std::move(root));

  // The layout sizes the window; the creation size only stands in for a
  // layout without one.
  Size size = manager_.GetWindowAttributes().size;
  if (size.IsEmpty()) size = Size{width, height};
  {
    std::lock_guard lock(liveness_mutex_);
    // A new record for each creation: tasks queued for an earlier window keep the old record,
    // whose alive flag stays false.
    liveness_ = std::make_shared<Liveness>(this);
  }
  owner_liveness_ = owner ? owner->CurrentLiveness() : nullptr;
  native_ = CreateNativeWindow(headless, *this, manager_, owner ? owner->native_.get() : nullptr,
                               GetWindowClassName(), size);
  title_ = title;
  native_->SetTitle(title);
  native_->Move(x, y);
  // Invalidation reaches the native window only while it exists; TearDown clears this callback
  // before native_ is reset.
  manager_.SetInvalidateCallback([this](Rect rect) { native_->Invalidate(rect); });
  manager_.SetClientSize(size.width, size.height);
  manager_.SendNotify(manager_.GetRoot(), "windowinit");
  InitWindow();
  return true;
}

bool WindowBase::SetIcon(const std::wstring& resource) {
  cairo_surface_t* icon = manager_.GetImage(resource);
  if (!icon) {
    LOG(INFO) << " Window icon " << platform::ToUtf8(resource) << " cannot be loaded";
    return false;
  }
  if (native_) native_->SetIcon(icon);
  return true;
}

void WindowBase::CenterWindow() {
  if (native_) native_->Center();
}

void WindowBase::ShowWindow(bool show, bool takeFocus) {
  if (native_) native_->Show(show, takeFocus);
}

bool WindowBase::IsWindowVisible() const { return native_ && native_->IsVisible(); }

void WindowBase::BringToFront() {
  if (native_) native_->Present();
}

void WindowBase::Minimize() {
  if (native_) native_->Minimize();
}

void WindowBase::Restore() {
  if (native_) native_->Restore();
}

void WindowBase::ResizeClient(int width, int height) {
  if (!native_) return;
  native_->ResizeClient(width, height);
  manager_.SetClientSize(width, height);
}

Rect WindowBase::GetWindowRect() const { return native_ ? native_->GetRect() : Rect{}; }

void WindowBase::MoveWindow(int x, int y, int width, int height) {
  if (!native_) return;
  native_->Move(x, y);
  ResizeClient(width, height);
}

void WindowBase::Close(unsigned code) {
  // Closing a window that was never created, or is already destroyed, does nothing.
  if (IsWindow()) Dispatch(WM_CLOSE, code, 0);
}

bool WindowBase::PostMessage(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  // The task holds the shared record, not just `this`, and checks alive on the UI thread, so a
  // message posted before Destroy is dropped. CurrentLiveness takes the mutex and alive is atomic,
  // which lets other threads call this.
  std::shared_ptr<Liveness> liveness = CurrentLiveness();
  if (!liveness || !liveness->alive) return false;
  PostUiTask([liveness, msg, wparam, lparam] {
    if (liveness->alive) liveness->window->Dispatch(msg, wparam, lparam);
  });
  return true;
}

int WindowBase::ShowModal(WindowBase* owner) {
  // Locals only from here: a handler may delete this object once its
  // window is gone, and the owner may go away while the loop runs.
  const std::shared_ptr<Liveness> liveness = CurrentLiveness();
  if (!liveness || !liveness->alive) return -1;
  const std::shared_ptr<Liveness> owner_liveness =
      owner && owner != this ? owner->CurrentLiveness() : nullptr;
  if (owner_liveness && owner_liveness->alive) {
    // Boxes over one owner may end in any order: the last one gives back
    // what the first found.
    if (owner_liveness->modal_boxes++ == 0) {
      owner_liveness->enabled_before_boxes = owner->IsWindowEnabled();
    }
    owner->EnableWindow(false);
    // Given back as the window goes, in the handler that closes it: the
    // loop below turns only once that handler, and whatever else is due
    // in the same turn, has returned.
    liveness->release_owner = [owner_liveness] {
      if (--owner_liveness->modal_boxes == 0 && owner_liveness->alive) {
        owner_liveness->window->EnableWindow(owner_liveness->enabled_before_boxes);
      }
    };
  }

  CenterWindow();
  ShowWindow(true, true);
  // The loop ends once Destroy clears alive; a false return means the loop ended early, which the
  // branch below treats as the process quitting.
  if (!RunModalLoop([&liveness] { return !liveness->alive; })) {
    Close(2);
    // The process is quitting: a handler that keeps the window open on
    // WM_CLOSE does not keep the loop running.
    if (liveness->alive) Destroy();
  }
  // ReleaseOwner clears release_owner as it runs it, so an owner Destroy already released is not
  // released twice.
  ReleaseOwner(*liveness);  // the window went without being destroyed
  return liveness->close_code ? static_cast<int>(*liveness->close_code) : 0;
}

void WindowBase::ReleaseOwner(Liveness& liveness) {
  // Cleared before it is called, so a release that leads back here cannot run it again.
  if (const std::function<void()> release = std::exchange(liveness.release_owner, nullptr)) {
    release();
  }
}

void WindowBase::EnableWindow(bool enable) { manager_.SetInputEnabled(enable); }

bool WindowBase::IsWindowEnabled() const { return manager_.IsInputEnabled(); }

WindowBase* WindowBase::GetOwner() const {
  return owner_liveness_ && owner_liveness_->alive ? owner_liveness_->window : nullptr;
}

bool WindowBase::SetTimer(unsigned id, unsigned elapseMs) {
  if (!IsWindow()) return false;
  KillTimer(id);
  // Setting the id again replaces its loop timer. The callback captures `this`, and TearDown
  // removes every timer before the object goes.
  timers_[id] = AddUiTimer(elapseMs, [this, id] { Dispatch(WM_TIMER, id, 0); });
  return true;
}

bool WindowBase::KillTimer(unsigned id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  RemoveUiTimer(it->second);
  timers_.erase(it);
  return true;
}

bool WindowBase::IsWindow() const {
  const std::shared_ptr<Liveness> liveness = CurrentLiveness();
  return liveness && liveness->alive;
}

void WindowBase::SetRole(const std::wstring& role) {
  if (native_) native_->SetRole(role);
}

bool WindowBase::IsHeadless() const { return native_ && native_->IsHeadless(); }

void WindowBase::Notify(ui::Notify& msg) {
  if (msg.type == "click") {
    OnClick(msg);
  } else if (msg.type == "itemselect") {
    OnItemSelect(msg);
  } else if (msg.type == "selectchanged") {
    OnSelectChanged(msg);
  }
}

std::intptr_t WindowBase::HandleMessage(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam,
                                        bool& handled) {
  if (msg == WM_CLOSE) {
    handled = true;
    Destroy();
  } else if (msg == WM_KEYDOWN) {
    handled = true;
    const auto key = static_cast<unsigned>(wparam);
    if (!manager_.OnKeyDown(key, static_cast<unsigned>(lparam))) OnKeyDown(key);
  }
  return 0;
}

void WindowBase::Dispatch(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  // A handler may destroy the window, or even the object.
  const std::shared_ptr<Liveness> liveness = CurrentLiveness();
  // Only the first WM_CLOSE sets the code, and ShowModal returns it even if later closes carry
  // another code.
  if (msg == WM_CLOSE && !liveness->close_code) liveness->close_code = wparam;
  bool handled = false;
  HandleMessage(msg, wparam, lparam, handled);
  // A close the handler left unhandled still destroys the window, unless the handler already did
  // so.
  if (msg == WM_CLOSE && !handled && liveness->alive) Destroy();
}

void WindowBase::Destroy() {
  const std::shared_ptr<Liveness> liveness = CurrentLiveness();
  // A second Destroy, or one on a window never created, does nothing.
  if (!liveness || !liveness->alive) return;
  // From here on nothing more is delivered, even from WM_DESTROY's handler.
  liveness->alive = false;
  bool handled = false;
  HandleMessage(WM_DESTROY, 0, 0, handled);
  // Before the native window goes, which hands the focus to the owner.
  ReleaseOwner(*liveness);
  TearDown();
  OnFinalMessage();
}

void WindowBase::TearDown() {
  // From the destructor this also marks the window dead, without WM_DESTROY.
  if (const std::shared_ptr<Liveness> liveness = CurrentLiveness()) liveness->alive = false;
  for (const auto& [id, timer] : timers_) RemoveUiTimer(timer);
  timers_.clear();
  // The callback is cleared before native_ is reset, since it calls into native_.
  manager_.SetInvalidateCallback(nullptr);
  native_.reset();
}

std::shared_ptr<WindowBase::Liveness> WindowBase::CurrentLiveness() const {
  std::lock_guard lock(liveness_mutex_);
  return liveness_;
}

void WindowBase::OnCloseRequested() {
  // A disabled window, such as an owner under a modal box, ignores the desktop's close request.
  if (IsWindowEnabled()) OnDesktopCloseRequest();
}

void WindowBase::OnKeyPressed(unsigned key, unsigned modifiers) {
  if (IsWindowEnabled()) Dispatch(WM_KEYDOWN, key, modifiers);
}

void WindowBase::OnTextInput(std::wstring_view text) {
  if (IsWindowEnabled()) manager_.OnTextInput(text);
}

void WindowBase::OnClientSizeChanged(int width, int height) {
  // Size changes reach the manager even while input is disabled, so the layout keeps tracking the
  // window.
  manager_.SetClientSize(width, height);
}

}  // namespace ui
