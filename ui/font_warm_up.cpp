#include "ui/font_warm_up.h"

#include <pango/pangocairo.h>

#include "ui/pango_font.h"

namespace ui {

FontWarmUp::FontWarmUp(FontTable fonts, std::vector<Sample> samples)
    : thread_([fonts = std::move(fonts), samples = std::move(samples)] {
        // This thread's own font map: pango's maps are not shared between
        // threads, but fontconfig's caches and the page cache are.
        PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        PangoLayout* layout = pango_layout_new(context);
        for (const auto& [id, font] : fonts) {
          PangoFontDescription* desc = CreateFontDescription(font);
          pango_layout_set_font_description(layout, desc);
          pango_font_description_free(desc);
          for (const auto& [text, language] : samples) {
            PangoAttrList* attrs = pango_attr_list_new();
            pango_attr_list_insert(attrs,
                                   pango_attr_language_new(pango_language_from_string(language.c_str())));
            pango_layout_set_attributes(layout, attrs);
            pango_attr_list_unref(attrs);
            pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
            pango_layout_get_unknown_glyphs_count(layout);  // shapes the text
          }
        }
        g_object_unref(layout);
        g_object_unref(context);
      }) {}

FontWarmUp::~FontWarmUp() { thread_.join(); }

}  // namespace ui
