/*
 * Reads a language file into its pages of label name and text pairs, in document order, and
 * refuses any other shape. The document, with includes expanded by LayoutDocument, must be a
 * VerticalLayout root whose single element child is a VerticalLayout of pages. Each page must be a
 * VerticalLayout holding only Label elements. Every failure returns no pages, never a partial
 * list.
 */
#include "language_texts.h"

#include "layout_document.h"

namespace skintest {
namespace {

bool Is(const tinyxml2::XMLElement* element, const char* name) {
  return std::string(element->Name()) == name;
}

}  // namespace

std::vector<LanguagePage> ReadLanguagePages(const std::string& relative, std::string& error) {
  const LayoutDocument document(relative);
  if (!document.Ok()) {
    error = document.Error();
    return {};
  }
  const std::vector<const tinyxml2::XMLElement*> top = Children(document.Root());
  if (!Is(document.Root(), "VerticalLayout") || top.size() != 1 || !Is(top[0], "VerticalLayout")) {
    error = "not a VerticalLayout holding one VerticalLayout of pages";
    return {};
  }
  std::vector<LanguagePage> pages;
  for (const tinyxml2::XMLElement* page : Children(top[0])) {
    if (!Is(page, "VerticalLayout")) {
      error = "<" + std::string(page->Name()) + "> among the pages";
      return {};
    }
    // A name or text attribute missing from an element reads as an empty string.
    LanguagePage& read = pages.emplace_back(LanguagePage{Attribute(page, "name"), {}});
    for (const tinyxml2::XMLElement* label : Children(page)) {
      if (!Is(label, "Label")) {
        error = "<" + std::string(label->Name()) + "> in page " + read.name;
        return {};
      }
      read.texts.emplace_back(Attribute(label, "name"), Attribute(label, "text"));
    }
  }
  return pages;
}

}  // namespace skintest
