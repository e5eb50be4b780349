/*
 * Lists every skin image as an entry path, a size and a painter. The fixed entries come first,
 * then the three slides and the launch-animation frames are appended. Four-state controls go
 * through `Strip`, which makes the image four states wide and passes the per-state painter to
 * `PaintStateStrip`.
 */
#include "image_catalog.h"

#include <cstdio>

#include "background_art.h"
#include "button_art.h"
#include "control_art.h"
#include "icon_art.h"
#include "spinner_art.h"
#include "state_strip.h"

namespace skinart {
namespace {

// Also passed to `PaintSpinnerFrame` as the frame total, together with each frame's index.
constexpr int kLaunchFrames = 21;

// A four-state strip whose single state is `width` x `height`.
SkinImage Strip(std::string entry, int width, int height, StatePainter paint) {
  // The image is four states wide; a 240 × 48 button becomes a 960 × 48 strip.
  return {std::move(entry), 4 * width, height,
          [paint = std::move(paint)](cairo_t* cr, Box box) { PaintStateStrip(cr, box, paint); }};
}

StatePainter CheckBox(bool checked) {
  return [checked](cairo_t* cr, Box box, State state) { PaintCheckBox(cr, box, state, checked); };
}

StatePainter Dot(bool selected) {
  return [selected](cairo_t* cr, Box box, State state) { PaintDot(cr, box, state, selected); };
}

std::string FrameName(int frame) {
  char name[32];
  // Two digits with a leading zero: frame 0 gives "skin/gif/bg00.png", and frame 20 gives
  // "bg20.png".
  std::snprintf(name, sizeof name, "skin/gif/bg%02d.png", frame);
  return name;
}

}  // namespace

std::vector<SkinImage> SkinImages() {
  // The two header images differ only in the `complete` flag, and the two logo entries share the
  // same painter.
  std::vector<SkinImage> images{
      {"skin/backgroud.png", 650, 360, [](cairo_t* cr, Box b) { PaintHeader(cr, b, false); }},
      {"skin/backgroud_complete.png", 650, 360,
       [](cairo_t* cr, Box b) { PaintHeader(cr, b, true); }},
      {"skin/bg_message.png", 500, 190, PaintMessageBackground},
      {"skin/waiting.png", 320, 320, PaintWaiting},
      {"skin/logo.png", 64, 64, PaintLogo},
      {"skin/logo_running.png", 64, 64, PaintLogo},
      {"skin/icon.png", 128, 128, PaintAppIcon},
      {"skin/message_help.png", 40, 40, PaintHelpIcon},
      {"skin/message_information.png", 40, 40, PaintInformationIcon},
      {"skin/message_exclamation.png", 40, 40, PaintExclamationIcon},
      {"skin/warning.png", 20, 20, PaintWarningIcon},
      {"skin/combo.png", 220, 28, PaintCombo},
      {"skin/progress_bg.png", 586, 8, PaintProgressTrack},
      {"skin/progress_fore.png", 586, 8, PaintProgressFill},
      {"skin/scroll_thumb.png", 8, 60, PaintScrollThumb},
      Strip("skin/btn_install.png", 240, 48, PaintPrimaryButton),
      Strip("skin/btn_start.png", 240, 48, PaintPrimaryButton),
      Strip("skin/btn_yes.png", 160, 28, PaintPrimaryButton),
      Strip("skin/btn_no.png", 160, 28, PaintSecondaryButton),
      Strip("skin/btn_browse.png", 88, 30, PaintSecondaryButton),
      Strip("skin/btn_close.png", 28, 28, PaintCloseButton),
      Strip("skin/btn_min.png", 28, 28, PaintMinimiseButton),
      Strip("skin/checkbox.png", 16, 16, CheckBox(false)),
      Strip("skin/checkbox_checked.png", 16, 16, CheckBox(true)),
      Strip("skin/dot.png", 10, 10, Dot(false)),
      Strip("skin/dot_selected.png", 10, 10, Dot(true)),
  };
  for (int slide = 0; slide < 3; ++slide) {
    // File names count from 1 while `PaintSlide` counts from 0, so slide 0 is written as
    // "skin/anima/1.png".
    images.push_back({"skin/anima/" + std::to_string(slide + 1) + ".png", 650, 300,
                      [slide](cairo_t* cr, Box b) { PaintSlide(cr, b, slide); }});
  }
  for (int frame = 0; frame < kLaunchFrames; ++frame) {
    // The lambda captures `frame` by value, so each image keeps its own index.
    images.push_back({FrameName(frame), 320, 320, [frame](cairo_t* cr, Box b) {
                        PaintSpinnerFrame(cr, b, frame, kLaunchFrames);
                      }});
  }
  return images;
}

}  // namespace skinart
