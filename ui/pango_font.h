#ifndef UI_PANGO_FONT_H_
#define UI_PANGO_FONT_H_

#include "ui/font.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

namespace ui {

// Family, pixel size, weight and style of a font-table entry (underline is a
// text attribute, not part of a description). The caller frees the result.
PangoFontDescription* CreateFontDescription(const Font& font);

// Layouts are measured the same way on and off screen: one context per
// thread from the default cairo font map, whose caches all text shares.
PangoContext* ThreadPangoContext();

}  // namespace ui

#endif  // UI_PANGO_FONT_H_
