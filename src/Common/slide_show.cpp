/*
 * Renders every slide with its captions once into a single strip image registered with the paint
 * manager, and plays each change between slides as frames cut from that strip. Begin fixes the
 * strip positions where the change starts and ends. Each Step then moves one of 25 steps, cuts the
 * frame at that position, registers it under a name, and makes it the area's background. Frames of
 * changes that start on a slide are named after the pair and the step and reused; frames of
 * changes begun mid-slide share one name.
 */
#include "Common/slide_show.h"

#include <cairo.h>

#include <cwchar>
#include <iterator>

#include "ui/control.h"
#include "ui/paint_manager.h"
#include "ui/text_layout.h"
#include "ui/text_style.h"

namespace {

constexpr ui::Color kCaptionColor = 0xFF4A4A4A;
constexpr ui::Color kWhiteCaptionColor = 0xFFFFFFFF;
// 11 points at the desktop's 96 dots per inch.
constexpr int kCaptionPixels = 15;
constexpr ui::Rect kCaptionBox{30, 40, 30 + 590, 40 + 100};
constexpr ui::Rect kExtraCaptionBox{194, 40, 194 + 178, 40 + 65};
// Slide changes use the dots 1 to 5.
constexpr int kMaxSlide = 5;

cairo_surface_t* NewFrame(int width) {
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, SlideShow::kFrameHeight);
}

void PaintAt(cairo_t* cr, cairo_surface_t* source, int x, int y) {
  cairo_set_source_surface(cr, source, x, y);
  cairo_paint(cr);
}

}  // namespace

int SlideShow::CountSlides(ui::PaintManager& manager) {
  int count = 0;
  while (manager.GetImage(SlideName(count + 1))) ++count;
  return count;
}

std::wstring SlideShow::SlideName(int k) { return L"skin\\anima\\" + std::to_wstring(k) + L".png"; }

std::wstring SlideShow::StepName(int from, int to, int step) {
  wchar_t name[16];
  // The two slides make one two-digit number and the step another: from 2 to 3, step 7 gives
  // "2307"; from 1 to 2, step 25 gives "1225".
  swprintf(name, std::size(name), L"%02d%02d", from * 10 + to, step);
  return name;
}

std::wstring SlideShow::GetSlideFontName(int languageIndex) {
  switch (languageIndex) {
    case 1: return L"Meiryo UI";
    case 3: case 4: case 5: case 6: case 7: case 8: case 9: return L"Times New Roman";
    case 11: return L"batang";
    default: return L"Microsoft YaHei";
  }
}

std::wstring SlideShow::CaptionText(std::wstring caption) {
  // Only the first "{n}" becomes a line break; any later ones are drawn as written.
  if (const std::size_t at = caption.find(L"{n}"); at != std::wstring::npos) {
    caption.replace(at, 3, L"\n");
  }
  return caption;
}

SlideShow::SlideShow(ui::PaintManager& manager, ui::Control* area, int slideCount,
                     int languageIndex, bool whiteCaptions)
    : manager_(manager), area_(area), slideCount_(slideCount), whiteCaptions_(whiteCaptions) {
  font_.name = GetSlideFontName(languageIndex);
  font_.size = kCaptionPixels;
  // Stops at the first number with neither label; each list grows only by the labels that exist.
  for (int k = 1;; ++k) {
    const ui::Control* caption = manager.FindControl(L"anima_text_" + std::to_wstring(k));
    const ui::Control* extra = manager.FindControl(L"anima_text_extra_" + std::to_wstring(k));
    if (!caption && !extra) break;
    if (caption) captions_.push_back(caption->GetText());
    if (extra) extraCaptions_.push_back(extra->GetText());
  }
  BuildSlideStrip();
}

// The strip holds the slides in order and, with 2 to 5 slides, slide 1 once
// more at its end, so the change from the last slide to the first keeps
// sliding the same way.
void SlideShow::BuildSlideStrip() {
  cairo_surface_t* strip = NewFrame((slideCount_ + 1) * kFrameWidth);
  cairo_t* stripCr = cairo_create(strip);
  // With 3 slides the copy of slide 1 goes at 1950, the fourth frame; outside 2 to 5 slides it
  // goes at 1950 whatever the count.
  const int copyAt = (slideCount_ >= 2 && slideCount_ <= kMaxSlide ? slideCount_ : 3) * kFrameWidth;
  for (int k = 1; k <= slideCount_; ++k) {
    cairo_surface_t* slide = NewFrame(kFrameWidth);
    cairo_t* cr = cairo_create(slide);
    if (cairo_surface_t* picture = manager_.GetImage(SlideName(k))) PaintAt(cr, picture, 0, 0);
    DrawCaptions(cr, k - 1);
    cairo_destroy(cr);
    PaintAt(stripCr, slide, (k - 1) * kFrameWidth, 0);
    if (k == 1) {
      PaintAt(stripCr, slide, copyAt, 0);
      // Slide 1's surface is not destroyed here but registered as the first frame.
      manager_.RegisterImage(kFirstFrame, slide);
    } else {
      cairo_surface_destroy(slide);
    }
  }
  cairo_destroy(stripCr);
  manager_.RegisterImage(kStrip, strip);
}

void SlideShow::DrawCaptions(cairo_t* cr, int index) const {
  const ui::Color color = whiteCaptions_ ? kWhiteCaptionColor : kCaptionColor;
  ForEachCaption(index, [&](const ui::TextLayout& layout) { layout.Paint(cr, color); });
}

void SlideShow::ForEachCaption(int index,
                               const std::function<void(const ui::TextLayout&)>& visit) const {
  ui::TextStyle style;
  style.halign = ui::HorizontalAlign::kCenter;
  style.multiline = true;
  if (index < static_cast<int>(captions_.size()) && !captions_[index].empty()) {
    ui::Font bold = font_;
    bold.bold = true;
    style.valign = ui::VerticalAlign::kTop;
    visit(ui::TextLayout(manager_, bold, CaptionText(captions_[index]), style, kCaptionBox));
  }
  if (index < static_cast<int>(extraCaptions_.size()) && !extraCaptions_[index].empty()) {
    style.valign = ui::VerticalAlign::kCenter;
    visit(ui::TextLayout(manager_, font_, extraCaptions_[index], style, kExtraCaptionBox));
  }
}

bool SlideShow::Begin(int from, int to) {
  // A single slide, a dot outside 1 to 5 or the same slide twice gives nothing to slide.
  if (slideCount_ == 1 || from < 1 || from > kMaxSlide || to < 1 || to > kMaxSlide || from == to) {
    return false;
  }
  const bool wraps = slideCount_ >= 2 && slideCount_ <= kMaxSlide;
  end_ = (to - 1) * kFrameWidth;
  // With 3 slides, going from 3 to 1 ends at 1950 on the copy of slide 1, so x keeps growing from
  // 1300 instead of running back to 0.
  if (to == 1 && from == slideCount_ && wraps) end_ = slideCount_ * kFrameWidth;
  // A change that is still sliding hands its position on; its own frames
  // are of no use for the new pair.
  loose_ = Moving();
  if (loose_) {
    start_ = shownX_;
  } else {
    start_ = (from - 1) * kFrameWidth;
    // With 5 slides, going from 1 to 5 starts on the copy at 3250 and slides back to 2600; with 2
    // or 3 slides it starts at 0 and slides forward.
    if (from == 1 && to == slideCount_ && (slideCount_ == 4 || slideCount_ == 5)) {
      start_ = slideCount_ * kFrameWidth;
    }
  }
  from_ = from;
  to_ = to;
  step_ = 0;
  return true;
}

bool SlideShow::Step() {
  if (!Moving()) return false;
  ++step_;
  // From a slide the steps are whole multiples of 650 / 25 and cached by
  // name; from anywhere else the last step still lands on the slide.
  const int x = loose_ ? start_ + (end_ - start_) * step_ / kSteps
                       : start_ + ((end_ - start_) / kSteps) * step_;
  // Loose frames all share one name, and CutFrame is told not to keep them, so each step
  // overwrites the last.
  const std::wstring name = loose_ ? std::wstring(kLooseFrame) : StepName(from_, to_, step_);
  CutFrame(name, x, !loose_);
  shownX_ = x;
  if (area_) area_->SetBkImage(name);
  return true;
}

void SlideShow::CutFrame(const std::wstring& name, int x, bool keep) {
  // A named frame cut during an earlier change of the same pair is reused as it is.
  if (keep && manager_.FindImage(name)) return;
  cairo_surface_t* frame = NewFrame(kFrameWidth);
  // Without a strip the frame stays a fresh, transparent image surface.
  if (cairo_surface_t* strip = manager_.FindImage(kStrip)) {
    cairo_t* cr = cairo_create(frame);
    // Painting the strip at -x puts strip position x on the frame's left edge.
    PaintAt(cr, strip, -x, 0);
    cairo_destroy(cr);
  }
  manager_.RegisterImage(name, frame);
}
