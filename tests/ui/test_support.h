#ifndef TESTS_UI_TEST_SUPPORT_H_
#define TESTS_UI_TEST_SUPPORT_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/color.h"
#include "ui/package.h"
#include "ui/paint_manager.h"

namespace ui_test {

// Entry name -> bytes.
using Entries = std::map<std::string, std::string>;

// A PNG of `colors.size()` columns, each `column_width` wide and `height`
// high, filled with the given colours from left to right.
std::string MakeStripPng(const std::vector<ui::Color>& colors, int column_width, int height);

// The files under `folder` (names relative to it) and `extra` entries, as a
// package.
std::shared_ptr<ui::Package> FolderPackage(const std::string& folder, Entries extra = {});

// The test skin of tests/ui/data plus its generated images, as a package.
std::shared_ptr<ui::Package> TestSkin();

// Builds the layout `xml` into `manager` as its root; the package it was
// built from (an empty one) must live as long as the controls.
std::shared_ptr<ui::Package> AttachLayout(ui::PaintManager& manager, const char* xml);

// The colour of one pixel of an ARGB32 image surface.
struct Pixel {
  unsigned a, r, g, b;
  bool operator==(const Pixel&) const = default;
};

}  // namespace ui_test

#endif  // TESTS_UI_TEST_SUPPORT_H_
