/*
 * Keeps a window's skin images as cairo ARGB32 surfaces keyed by path, loading each on first
 * request through the caller's loader and decoding it with a GdkPixbufLoader. The cache owns each
 * non-null surface it holds: Put destroys the one it replaces, and Clear and the destructor
 * destroy them all.
 */
#include "ui/image_cache.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

#include <easylogging++.h>

namespace ui {
namespace {

// Refuses oversized images before their pixels are allocated: the loader is
// told to scale them to nothing, and the result is dropped.
void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer too_big) {
  // Runs when the header gives the size, before the pixels are allocated. Shrinking to 1x1 keeps
  // the big buffer from being made, and the flag makes Decode drop the result. A 9000x100 image is
  // refused on its width.
  if (width > ImageCache::kMaxDimension || height > ImageCache::kMaxDimension) {
    *static_cast<bool*>(too_big) = true;
    gdk_pixbuf_loader_set_size(loader, 1, 1);
  }
}

}  // namespace

ImageCache::ImageCache() = default;

ImageCache::~ImageCache() { Clear(); }

void ImageCache::Clear() {
  for (auto& [key, surface] : images_) {
    if (surface) cairo_surface_destroy(surface);
  }
  images_.clear();
}

cairo_surface_t* ImageCache::Get(const std::string& key, const Loader& load, bool report_missing) {
  const auto it = images_.find(key);
  if (it != images_.end()) return it->second;
  const std::optional<std::string> bytes = load();
  cairo_surface_t* surface = bytes ? Decode(*bytes) : nullptr;
  if (bytes && !surface) LOG(INFO) << "skin image " << key << " cannot be decoded";
  if (!bytes && report_missing) LOG(INFO) << "skin image " << key << " is missing";
  // A failed image is stored as nullptr, so the next Get returns it at once without loading or
  // logging again.
  images_.emplace(key, surface);
  return surface;
}

void ImageCache::Put(const std::string& key, cairo_surface_t* surface) {
  auto [it, added] = images_.try_emplace(key, surface);
  if (added) return;
  // Comparing first keeps a repeated Put of the same surface from freeing what stays stored.
  if (it->second && it->second != surface) cairo_surface_destroy(it->second);
  it->second = surface;
}

cairo_surface_t* ImageCache::Find(const std::string& key) const {
  const auto it = images_.find(key);
  return it == images_.end() ? nullptr : it->second;
}

cairo_surface_t* ImageCache::Decode(const std::string& bytes) {
  if (bytes.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool too_big = false;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &too_big);
  GError* error = nullptr;
  const bool written = gdk_pixbuf_loader_write(
      loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
  // close() must run even after a failed write to release the decoder.
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  if (error) g_error_free(error);
  // A refused image still yields a 1x1 pixbuf, which too_big discards.
  GdkPixbuf* pixbuf = written && closed && !too_big ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  cairo_surface_t* surface = nullptr;
  if (pixbuf) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gdk_pixbuf_get_width(pixbuf),
                                         gdk_pixbuf_get_height(pixbuf));
    cairo_t* cr = cairo_create(surface);
    gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  g_object_unref(loader);
  return surface;
}

}  // namespace ui
