#ifndef UI_SHOWN_TEXTS_H_
#define UI_SHOWN_TEXTS_H_

#include <functional>

namespace ui {

class Control;
class PaintManager;
class TextLayout;

// Visits the texts a window draws now, in painting order: every visible
// control (with visible ancestors, inside the window's client area) that has
// text, with the layout the painter gives that text. The rows of an open
// drop-down are not among them.
void ForEachShownText(const PaintManager& manager,
                      const std::function<void(const Control&, const TextLayout&)>& visit);

}  // namespace ui

#endif  // UI_SHOWN_TEXTS_H_
