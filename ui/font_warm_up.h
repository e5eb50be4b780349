#ifndef UI_FONT_WARM_UP_H_
#define UI_FONT_WARM_UP_H_

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ui/font.h"

namespace ui {

// Lays out sample texts in every font of a window's table on a thread of its
// own, so that the first use of a script on the UI thread (a change of
// language) finds fontconfig's matches made and the font files read,
// instead of waiting a few frames for them. Joined when destroyed.
class FontWarmUp {
 public:
  // A sample is a UTF-8 text and its language (a BCP 47 tag).
  using Sample = std::pair<std::string, std::string>;
  FontWarmUp(FontTable fonts, std::vector<Sample> samples);
  FontWarmUp(const FontWarmUp&) = delete;
  FontWarmUp& operator=(const FontWarmUp&) = delete;
  ~FontWarmUp();

 private:
  std::thread thread_;
};

}  // namespace ui

#endif  // UI_FONT_WARM_UP_H_
