// A control's text with inline markup, as a skin or a language file gives
// it: resolved into text and runs, then into the attributes pango draws.
#include <pango/pango.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "platform/utf8.h"
#include "ui/markup.h"

namespace {

// The runs and links the header promises: inside the text, in order, and
// not overlapping.
void CheckRuns(const ui::MarkupText& markup) {
  std::size_t previousEnd = 0;
  for (const ui::MarkupText::Run& run : markup.runs) {
    FUZZ_CHECK(previousEnd <= run.start && run.start <= run.end && run.end <= markup.text.size());
    FUZZ_CHECK(run.link < static_cast<int>(markup.links.size()));
    previousEnd = run.end;
  }
  for (const ui::MarkupText::Link& link : markup.links) {
    FUZZ_CHECK(link.start <= link.end && link.end <= markup.text.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring source =
      platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  const ui::FontTable fonts = {{0, ui::Font{}}, {1, ui::Font{}}};
  for (const bool showHtml : {true, false}) {
    const ui::MarkupText markup = ui::DisplayedText(source, showHtml);
    CheckRuns(markup);
    PangoAttrList* attributes =
        ui::CreatePangoAttributes(markup, fonts, 0xFF0000FF, 0xFF00FF00, markup.links.empty() ? -1 : 0);
    pango_attr_list_unref(attributes);
  }
  return 0;
}
