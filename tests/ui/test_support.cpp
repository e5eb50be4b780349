/*
 * Builds packages and images for the UI tests. MakeStripPng paints colour columns with cairo and
 * streams the PNG encoding into a string. FolderPackage zips a directory's files, plus extra
 * entries, in memory and opens the zip as a ui::Package, throwing if that fails. TestSkin is the
 * test data folder plus two generated images. AttachLayout builds XML into a manager from a
 * one-entry package that the caller must keep alive.
 */
#include "tests/ui/test_support.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "fixtures/temp_dir.h"
#include "fixtures/zip_bytes.h"
#include "ui/builder.h"

namespace ui_test {
namespace {

// Write callback for cairo_surface_write_to_png_stream: closure is the std::string being filled,
// and each chunk is appended in order.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string MakeStripPng(const std::vector<ui::Color>& colors, int column_width, int height) {
  // For example, four colours with a 10-pixel column give a 40-pixel-wide image.
  const int width = column_width * static_cast<int>(colors.size());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  for (size_t i = 0; i < colors.size(); ++i) {
    const ui::Color c = colors[i];
    cairo_set_source_rgba(cr, ui::ColorRed(c), ui::ColorGreen(c), ui::ColorBlue(c),
                          ui::ColorAlpha(c));
    // Column i covers x from i × column_width for column_width pixels, spanning the full height.
    cairo_rectangle(cr, static_cast<double>(i) * column_width, 0, column_width, height);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(surface, AppendToString, &png);
  cairo_surface_destroy(surface);
  return png;
}

std::shared_ptr<ui::Package> FolderPackage(const std::string& folder, Entries extra) {
  namespace fs = std::filesystem;
  // The extra entries go in first, so a file under the folder with the same relative name replaces
  // an extra entry.
  Entries entries = std::move(extra);
  const fs::path root = folder;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    // generic_string uses '/' separators, so names such as "skin/main.xml" match on every
    // platform.
    entries[fs::relative(item.path(), root).generic_string()] = test::ReadFile(item.path());
  }
  std::string error;
  auto package = ui::Package::FromMemory(test::MakeZip(entries), &error);
  // The exception names the folder along with the package reader's error.
  if (!package) throw std::runtime_error(folder + ": " + error);
  return package;
}

std::shared_ptr<ui::Package> TestSkin() {
  // Red, green, blue, grey: normal, hot, pushed, disabled.
  return FolderPackage(
      UI_TEST_DATA_DIR,
      {{"skin/strip.png", MakeStripPng({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808080}, 8, 8)},
       {"skin/background.png", MakeStripPng({0xFF203040}, 4, 4)}});
}

std::shared_ptr<ui::Package> AttachLayout(ui::PaintManager& manager, const char* xml) {
  // A single placeholder entry; the package is returned so the caller can keep it alive as long as
  // the controls.
  auto package = ui::Package::FromMemory(test::MakeZip({{"x", "x"}}), nullptr);
  std::string error;
  auto root = ui::BuildFromString(*package, xml, &manager, &error);
  // A build failure is recorded as a non-fatal gtest failure with the builder's message.
  if (!root) ADD_FAILURE() << error;
  manager.AttachRoot(std::move(root));
  return package;
}

}  // namespace ui_test
