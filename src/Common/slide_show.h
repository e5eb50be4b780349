#pragma once
// The progress page's slide show: the slides with their captions side by
// side in one strip, and the steps of a sliding change cut from it. A
// change advances one step per call, so the window's timer paces it and
// the window keeps answering meanwhile.

#include <functional>
#include <string>
#include <vector>

#include "ui/font.h"

typedef struct _cairo cairo_t;

namespace ui {
class Control;
class PaintManager;
class TextLayout;
}  // namespace ui

class SlideShow {
 public:
  static constexpr int kFrameWidth = 650;
  static constexpr int kFrameHeight = 300;
  static constexpr int kSteps = 25;
  static constexpr int kStepMs = 50;
  static constexpr const wchar_t* kFirstFrame = L"FirstFrame";
  static constexpr const wchar_t* kStrip = L"Merge";
  // Shows a change that began away from a slide (a dot picked during one);
  // its frames depend on the moment, so only the latest one is kept.
  static constexpr const wchar_t* kLooseFrame = L"SlideStep";

  // The slide images "skin\anima\1.png", 2, ... up to the first missing one.
  static int CountSlides(ui::PaintManager& manager);
  // The slide image of `k`, from 1.
  static std::wstring SlideName(int k);
  // The name of step `step` of the change from slide `from` to slide `to`.
  static std::wstring StepName(int from, int to, int step);
  // Caption font of a language (fontconfig substitutes what is missing).
  static std::wstring GetSlideFontName(int languageIndex);
  // A caption as drawn: its first "{n}" is a line break.
  static std::wstring CaptionText(std::wstring caption);

  // Collects the captions of `manager`'s "anima_text_%d" and
  // "anima_text_extra_%d" labels and registers "FirstFrame" and "Merge".
  SlideShow(ui::PaintManager& manager, ui::Control* area, int slideCount, int languageIndex,
            bool whiteCaptions);

  int slideCount() const { return slideCount_; }
  // The laid-out captions of slide `index` (from 0), as they are drawn.
  void ForEachCaption(int index, const std::function<void(const ui::TextLayout&)>& visit) const;
  // Starts the change from slide `from` to slide `to`; false, and nothing
  // changes, for a pair that does not slide. A change begun while another
  // runs goes on from the strip position shown.
  bool Begin(int from, int to);
  // Shows the change's next step; false once the change has ended.
  bool Step();
  bool Moving() const { return step_ < kSteps; }
  // The strip position shown (the left edge of the frame).
  int ShownX() const { return shownX_; }

 private:
  void BuildSlideStrip();
  void DrawCaptions(cairo_t* cr, int index) const;
  // The step's frame, registered under `name` unless it already is.
  void CutFrame(const std::wstring& name, int x, bool keep);

  ui::PaintManager& manager_;
  ui::Control* area_;
  const int slideCount_;
  ui::Font font_;
  bool whiteCaptions_;
  std::vector<std::wstring> captions_;
  std::vector<std::wstring> extraCaptions_;
  int from_ = 0;
  int to_ = 0;
  int start_ = 0;
  int end_ = 0;
  bool loose_ = false;  // began away from a slide
  int step_ = kSteps;
  int shownX_ = 0;
};
