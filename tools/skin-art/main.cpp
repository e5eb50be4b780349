// skin-art <package root>: draws every image of the skin package below the
// given folder (as "skin/...", the paths the layouts use), and each again at
// twice the size beside it ("name@2x.png") for windows of scale 2. Same
// input, same bytes: nothing depends on fonts, time or the machine.
#include <cairo.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "image_catalog.h"

namespace {

// "skin/name.png" drawn `scale` times as large is "skin/name@2x.png".
std::string EntryAt(const std::string& entry, int scale) {
  if (scale == 1) return entry;
  const std::size_t dot = entry.rfind('.');
  return entry.substr(0, dot) + "@" + std::to_string(scale) + "x" + entry.substr(dot);
}

bool WriteImage(const skinart::SkinImage& image, const std::filesystem::path& root, int scale) {
  const std::filesystem::path file = root / EntryAt(image.entry, scale);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    std::cerr << "skin-art: cannot create " << file.parent_path().string() << ": "
              << ec.message() << '\n';
    return false;
  }
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scale * image.width, scale * image.height);
  // The painters work in the image's own pixels; the scale makes them draw
  // every edge at the finer resolution rather than enlarge the small image.
  cairo_surface_set_device_scale(surface, scale, scale);
  cairo_t* cr = cairo_create(surface);
  image.paint(cr, {0, 0, static_cast<double>(image.width), static_cast<double>(image.height)});
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS) {
    status = cairo_surface_write_to_png(surface, file.c_str());
  }
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::cerr << "skin-art: " << file.string() << ": " << cairo_status_to_string(status) << '\n';
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: skin-art <skin package folder>\n";
    return 1;
  }
  const std::filesystem::path root = argv[1];
  for (const skinart::SkinImage& image : skinart::SkinImages()) {
    for (int scale : {1, 2}) {
      if (!WriteImage(image, root, scale)) return 1;
    }
  }
  return 0;
}
