#include "ui/font_warm_up.h"

#include <pango/pangocairo.h>

#include <memory>
#include <set>

#include "ui/control.h"
#include "ui/markup.h"
#include "ui/paint_manager.h"
#include "ui/pango_font.h"
#include "ui/ui_tasks.h"

namespace ui {
namespace {

struct Step {
  std::string text;  // plain UTF-8
  std::string language;
  Font font;
};

void Draw(const Step& step) {
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2048, 64);
  cairo_t* cr = cairo_create(scratch);
  PangoLayout* layout = pango_layout_new(ThreadPangoContext());
  PangoAttrList* attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs,
                         pango_attr_language_new(pango_language_from_string(step.language.c_str())));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  PangoFontDescription* desc = CreateFontDescription(step.font);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout, step.text.c_str(), static_cast<int>(step.text.size()));
  // Drawn, not only measured: glyphs are rasterised once per font and size.
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
}

void DrawNext(std::shared_ptr<std::vector<Step>> steps, size_t next) {
  if (next >= steps->size()) return;
  Draw((*steps)[next]);
  PostUiTask([steps, next] { DrawNext(steps, next + 1); });
}

}  // namespace

void WarmUpFonts(const PaintManager& manager, const std::vector<FontSample>& samples) {
  // Only the fonts in use: pango keeps a bounded number of font sets, and
  // the whole table in twenty languages would push out the first ones.
  std::set<int> controlFonts;
  if (manager.GetRoot()) {
    manager.GetRoot()->FindControlIf([&](Control& c) {
      controlFonts.insert(c.GetTextStyle().font);
      return false;
    });
  }
  auto steps = std::make_shared<std::vector<Step>>();
  for (const auto& [text, language] : samples) {
    const MarkupText markup = ParseMarkup(text);
    std::set<int> fonts = controlFonts;
    for (const MarkupText::Run& run : markup.runs) fonts.insert(run.font);
    for (int id : fonts) steps->push_back(Step{markup.text, language, manager.GetFont(id)});
  }
  PostUiTask([steps] { DrawNext(steps, 0); });
}

}  // namespace ui
