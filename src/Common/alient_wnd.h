#pragma once
// The launch window: a small card with a turning picture, shown while the
// installed product starts, closed once it has had time to show itself.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "ui/window_base.h"

namespace ui {
class Control;
}

class CAlientWnd : public ui::WindowBase {
 public:
  static constexpr unsigned TIMER_FRAME_ID = 1000;
  static constexpr unsigned kFrameIntervalMs = 50;
  static constexpr int kFrameCount = 21;

  // `command` is the product's quoted path; `durationSeconds` how long the
  // window stays after the product started.
  CAlientWnd(int adminFlag, std::wstring command, std::wstring softwareName, int durationSeconds,
             int languageIndex);
  ~CAlientWnd() override;

  // Creates the window, shows it modally and returns when it has closed and
  // the starting thread has ended. false when it cannot be created.
  bool Run();

  // The plain box telling the user to start the product from its shortcut,
  // for a product that did not start.
  static void ShowStartHint(int languageIndex);

  // The frame image shown at animation step `step`.
  static std::wstring FrameImage(int step);

 protected:
  std::wstring GetWindowClassName() const override { return L"CALIENTWND_UI_Frame"; }
  std::wstring GetSkinFile() const override { return L"transWnd.xml"; }
  void InitWindow() override;
  std::intptr_t HandleMessage(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam,
                              bool& handled) override;

 private:
  void StartProduct();
  void ShowNextFrame();
  void StopStarter();

  const int adminFlag_;
  const std::wstring command_;
  const std::wstring softwareName_;
  const int durationSeconds_;
  const int languageIndex_;
  ui::Control* foreImage_ = nullptr;
  ui::Control* version_ = nullptr;

  std::thread starter_;
  std::mutex stopLock_;
  std::condition_variable stopChanged_;
  bool stopping_ = false;  // guarded by stopLock_
};
