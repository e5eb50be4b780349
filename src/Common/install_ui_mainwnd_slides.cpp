// Main window: the progress page's slide show and its option dots.
#include <algorithm>

#include "Common/install_ui_mainwnd.h"
#include "Common/slide_show.h"
#include "Common/window_timers.h"
#include "ui/option.h"

namespace {

// Dots past the fifth select no slide.
constexpr std::size_t kMaxDots = 5;

}  // namespace

void InstallUIMainWnd::StartSlideShow() {
  // Stops any running transition's steps before the old show is replaced.
  KillTimer(TIMER_SLIDE_STEP_ID);
  const int softwareId = [this] {
    const std::lock_guard<std::mutex> guard(configureLock_);
    // Software_id is read under the lock because the query thread may be filling the record.
    return configure_ ? configure_->Software_id : 0;
  }();
  slideShow_ = std::make_unique<SlideShow>(GetPaintManager(), imagePlay_, slideCount_, languageIndex_,
                                           softwareId == 10);
  currentSlide_ = 1;
  if (!optionDots_.empty()) optionDots_.front()->Selected(true, false);
  if (imagePlay_) imagePlay_->SetBkImage(SlideShow::kFirstFrame);
  // The auto-advance timer runs only when there is more than one slide.
  if (slideCount_ > 1) SetTimer(TIMER_SLIDE_ID, slidePeriodMs_);
}

void InstallUIMainWnd::NextSlide() {
  if (optionDots_.empty()) return;
  // Selects the dot after the current slide while there is one and the current slide is at most 4.
  // Otherwise the choice wraps to the first dot, so slide 5 leads to dot 0.
  const bool hasNext = currentSlide_ >= 1 && currentSlide_ <= 4 &&
                       static_cast<std::size_t>(currentSlide_) < optionDots_.size();
  optionDots_[hasNext ? currentSlide_ : 0]->Selected(true);
}

void InstallUIMainWnd::OnSelectChanged(ui::Notify& msg) {
  if (!slideShow_) return;
  const auto dots = optionDots_.begin();
  // Only the first five dots are searched. A sender past them, or one that is not a dot, is
  // ignored.
  const auto end = dots + static_cast<std::ptrdiff_t>(std::min(optionDots_.size(), kMaxDots));
  const auto dot = std::find(dots, end, msg.sender);
  // The group's other dots report being deselected too.
  if (dot == end || !(*dot)->IsSelected()) return;
  const int slide = static_cast<int>(dot - dots) + 1;
  // A chosen dot restarts the auto-advance period, even when it is the slide already shown.
  if (slideCount_ > 1) SetTimer(TIMER_SLIDE_ID, slidePeriodMs_);
  if (slide == currentSlide_) return;
  SlideTransition(currentSlide_, slide);
  currentSlide_ = slide;
}

void InstallUIMainWnd::SlideTransition(int from, int to) {
  // The step timer starts only when the show accepts the transition.
  if (slideShow_ && slideShow_->Begin(from, to)) SetTimer(TIMER_SLIDE_STEP_ID, SlideShow::kStepMs);
}
