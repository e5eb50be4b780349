/*
 * Turns font-table entries into Pango font descriptions and gives each thread one shared Pango
 * context for measuring and drawing text.
 */
#include "ui/pango_font.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "platform/utf8.h"

namespace ui {

PangoFontDescription* CreateFontDescription(const Font& font) {
  // A size of 0 would make pango fall back to its own default size.
  constexpr int kMinPixels = 1;
  constexpr int kMaxPixels = 512;
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, platform::ToUtf8(font.name).c_str());
  // The size is clamped to 1..512 pixels and converted to Pango units: 14 pixels becomes 14 *
  // PANGO_SCALE.
  pango_font_description_set_absolute_size(
      desc, std::clamp(font.size, kMinPixels, kMaxPixels) * PANGO_SCALE);
  pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return desc;
}

PangoContext* ThreadPangoContext() {
  struct Holder {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    ~Holder() { g_object_unref(context); }
  };
  // Each thread creates its context on first call and releases it when the thread exits.
  thread_local Holder holder;
  return holder.context;
}

}  // namespace ui
