#ifndef UI_FONT_WARM_UP_H_
#define UI_FONT_WARM_UP_H_

#include <string>
#include <utility>
#include <vector>

namespace ui {

class PaintManager;

// A text with inline markup and its language (a BCP 47 tag).
using FontSample = std::pair<std::wstring, std::string>;

// Draws each sample off screen in every font the window's controls and the
// sample's markup use, one font and sample per turn of the UI loop, so that
// the first use of a language later (a change of language) finds pango's
// fonts for it chosen and loaded and its glyphs rasterised, instead of
// spending several frames on it. Input is handled between the turns. UI
// thread only; nothing of `manager` is kept.
void WarmUpFonts(const PaintManager& manager, const std::vector<FontSample>& samples);

}  // namespace ui

#endif  // UI_FONT_WARM_UP_H_
