// The images of the shipped skin: everything a layout names is there,
// decodes, and has the size its place needs.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include "fixtures/run_command.h"
#include "fixtures/temp_dir.h"
#include "layout_document.h"
#include "skin_paths.h"

namespace fs = std::filesystem;

namespace skintest {
namespace {

using test::CommandResult;
using test::RunCommand;

// Compared with == and printed by the operator<< below, so gtest failure messages read like
// 650x360.
struct Size {
  int width;
  int height;
  bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& size) {
  return out << size.width << 'x' << size.height;
}

// Package paths accept either separator.
std::string Normalised(std::string path) {
  // Turns "skin\gif\bg01.png" into "skin/gif/bg01.png", so both spellings become one set key and a
  // path that works under SkinDir on Linux.
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Yields nullopt for a missing or undecodable file; on failure the GError is freed, on success the
// size is read before the pixbuf reference is dropped.
std::optional<Size> DecodedSize(const fs::path& file) {
  GError* error = nullptr;
  GdkPixbuf* image = gdk_pixbuf_new_from_file(file.c_str(), &error);
  if (image == nullptr) {
    g_clear_error(&error);
    return std::nullopt;
  }
  const Size size{gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image)};
  g_object_unref(image);
  return size;
}

// Paths relative to SkinDir with '/' separators, the form ReadSkinFile takes; their order is that
// of the directory walk, which the standard leaves unspecified.
std::vector<std::string> SkinXmlFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(SkinDir())) {
    if (entry.path().extension() == ".xml") {
      files.push_back(entry.path().lexically_relative(SkinDir()).generic_string());
    }
  }
  return files;
}

// Every "skin/...png" written anywhere in a layout, attribute values that
// hold further attributes (the scroll bar default) included.
std::set<std::string> ReferencedImages() {
  // The lazy +? ends each match at the first ".png", so "skin/a.png;skin/b.png" gives two
  // references rather than one spanning both.
  const std::regex reference(R"(skin[\\/][A-Za-z0-9_./\\-]+?\.png)");
  std::set<std::string> images;
  for (const std::string& file : SkinXmlFiles()) {
    // Scanning raw text rather than parsed XML also finds paths buried inside attribute values and
    // in files that do not parse.
    const std::string text = ReadSkinFile(file);
    for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
      images.insert(Normalised(it->str()));
    }
  }
  return images;
}

// Elements with a four-state image, from every layout.
struct StripUse {
  std::string file;
  std::string control;
  std::string image;
  // Controls without these attributes get 0 from IntAttribute's default, which marks them as
  // sharing space.
  int width;   // the control's fixed size, 0 when it shares space
  int height;
};

// Walks the element tree depth first; an element that sets both attributes adds two uses, one per
// strip.
void CollectStrips(const tinyxml2::XMLElement* element, const std::string& file,
                   std::vector<StripUse>& uses) {
  for (const char* attribute : {"stateimage", "selectedstateimage"}) {
    const std::string image = Attribute(element, attribute);
    if (!image.empty()) {
      uses.push_back({file, Attribute(element, "name"), Normalised(image),
                      element->IntAttribute("width"), element->IntAttribute("height")});
    }
  }
  for (const tinyxml2::XMLElement* child : Children(element)) CollectStrips(child, file, uses);
}

std::vector<StripUse> StripUses() {
  std::vector<StripUse> uses;
  for (const std::string& file : SkinXmlFiles()) {
    const std::string text = ReadSkinFile(file);
    tinyxml2::XMLDocument document;
    // Files that fail to parse add no uses here, though their images are still found by
    // ReferencedImages.
    if (document.Parse(text.c_str(), text.size()) == tinyxml2::XML_SUCCESS) {
      CollectStrips(document.RootElement(), file, uses);
    }
  }
  return uses;
}

std::map<std::string, Size> PrescribedSizes() {
  std::map<std::string, Size> sizes{
      {"skin/backgroud.png", {650, 360}},       {"skin/backgroud_complete.png", {650, 360}},
      {"skin/anima/1.png", {650, 300}},         {"skin/anima/2.png", {650, 300}},
      {"skin/anima/3.png", {650, 300}},         {"skin/waiting.png", {320, 320}},
      {"skin/message_help.png", {40, 40}},      {"skin/message_exclamation.png", {40, 40}},
      {"skin/message_information.png", {40, 40}},
      {"skin/bg_message.png", {500, 190}},
  };
  // Frames bg00 to bg20, 21 in all; frame 7 gives "skin/gif/bg07.png" through %02d.
  for (int frame = 0; frame <= 20; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "skin/gif/bg%02d.png", frame);
    sizes[name] = {320, 320};
  }
  return sizes;
}

TEST(SkinImages, EveryReferencedImageExistsAndDecodes) {
  const std::set<std::string> images = ReferencedImages();
  // More than ten references guards against a pattern or directory walk that finds nothing, which
  // would let the loop pass without checking anything.
  ASSERT_GT(images.size(), 10u);
  for (const std::string& image : images) {
    EXPECT_TRUE(DecodedSize(SkinDir() / image).has_value()) << image;
  }
}

TEST(SkinImages, HaveTheirPrescribedSizes) {
  for (const auto& [image, size] : PrescribedSizes()) {
    const std::optional<Size> decoded = DecodedSize(SkinDir() / image);
    ASSERT_TRUE(decoded.has_value()) << image << " missing or broken";
    EXPECT_EQ(*decoded, size) << image;
  }
}

// Four states side by side: a control 40x20 needs a 160x20 image; width divisible by 4 is required
// even when the control has no fixed size.
TEST(SkinImages, StateStripsHoldFourStatesOfTheControlsSize) {
  const std::vector<StripUse> uses = StripUses();
  ASSERT_FALSE(uses.empty());
  for (const StripUse& use : uses) {
    const std::optional<Size> decoded = DecodedSize(SkinDir() / use.image);
    ASSERT_TRUE(decoded.has_value()) << use.image;
    EXPECT_EQ(decoded->width % 4, 0) << use.image;
    if (use.width > 0 && use.height > 0) {
      EXPECT_EQ(*decoded, (Size{4 * use.width, use.height}))
          << use.image << " used by " << use.control << " in " << use.file;
    }
  }
}

TEST(SkinArt, DrawsTheSameBytesEveryTimeAndNothingElseIsShipped) {
  const test::TempDir first;
  const test::TempDir second;
  // Two separate runs into empty folders make any nondeterminism in the drawing show up as
  // differing bytes.
  for (const test::TempDir* dir : {&first, &second}) {
    const CommandResult result = RunCommand({SkinArtProgram().string(), dir->str()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  std::set<std::string> drawn;
  // Only files in the first folder are walked; each is compared with its twin in the second and
  // with the assembled skin.
  for (const auto& entry : fs::recursive_directory_iterator(first.path())) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(first.path());
    drawn.insert(relative.generic_string());
    EXPECT_EQ(test::ReadFile(entry.path()), test::ReadFile(second.path() / relative))
        << relative;
    EXPECT_EQ(test::ReadFile(entry.path()), test::ReadFile(SkinDir() / relative))
        << relative << " differs from the assembled skin";
  }
  // Both sets hold paths like "skin/combo.png", so they compare equal only when the program draws
  // into a skin subfolder of its output.
  std::set<std::string> shipped;
  for (const auto& entry : fs::recursive_directory_iterator(SkinDir() / "skin")) {
    if (entry.is_regular_file()) {
      shipped.insert(entry.path().lexically_relative(SkinDir()).generic_string());
    }
  }
  EXPECT_EQ(drawn, shipped);
  // Every image a layout names must come from the program, not only exist in the skin.
  for (const std::string& image : ReferencedImages()) EXPECT_TRUE(drawn.count(image)) << image;
}

// Squared steps between neighbouring pixels, over every channel: a sharp
// edge is one large step, a blurred one several small ones, which square to
// less.
double EdgeEnergy(GdkPixbuf* image) {
  const int width = gdk_pixbuf_get_width(image);
  const int height = gdk_pixbuf_get_height(image);
  const int channels = gdk_pixbuf_get_n_channels(image);
  const int stride = gdk_pixbuf_get_rowstride(image);
  const guchar* pixels = gdk_pixbuf_read_pixels(image);
  double energy = 0;
  // The last row and column have no lower or right neighbour and are left out; a step of 200 in
  // one pixel scores 40000, two steps of 100 score 20000.
  for (int y = 0; y + 1 < height; ++y) {
    for (int x = 0; x + 1 < width; ++x) {
      // Rows are addressed by rowstride, not width times channels, since a pixbuf row may be
      // padded.
      const guchar* p = pixels + y * stride + x * channels;
      for (int c = 0; c < channels; ++c) {
        const double right = p[channels + c] - p[c];
        const double below = p[stride + c] - p[c];
        energy += right * right + below * below;
      }
    }
  }
  return energy;
}

// Each image is drawn again at twice its size for windows of scale 2, and
// drawn finer rather than enlarged: its edges are sharper than those of the
// 1x image scaled up (thin straight strokes are as sharp either way, so the
// whole set is measured).
TEST(SkinArt, DrawsEveryImageAgainSharpAtTwiceItsSize) {
  int images = 0;
  double twins_energy = 0;
  double enlarged_energy = 0;
  for (const auto& entry : fs::recursive_directory_iterator(SkinDir() / "skin")) {
    const fs::path& file = entry.path();
    // Only 1x images drive the loop; each @2x file is reached as the twin of its 1x image.
    if (file.extension() != ".png" || file.stem().string().ends_with("@2x")) continue;
    ++images;
    const fs::path twin = file.parent_path() / (file.stem().string() + "@2x.png");
    GdkPixbuf* once = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
    GdkPixbuf* twice = gdk_pixbuf_new_from_file(twin.c_str(), nullptr);
    // A missing or broken twin is reported, and whichever pixbuf did load is still released below.
    if (!once || !twice) {
      ADD_FAILURE() << twin << " missing or broken";
    } else {
      // A 100x40 image needs a 200x80 twin.
      const int width = 2 * gdk_pixbuf_get_width(once);
      const int height = 2 * gdk_pixbuf_get_height(once);
      EXPECT_EQ((Size{gdk_pixbuf_get_width(twice), gdk_pixbuf_get_height(twice)}),
                (Size{width, height})) << twin;
      // Bilinear enlargement of the 1x image is the baseline the hand-drawn twin must beat.
      GdkPixbuf* enlarged = gdk_pixbuf_scale_simple(once, width, height, GDK_INTERP_BILINEAR);
      twins_energy += EdgeEnergy(twice);
      enlarged_energy += EdgeEnergy(enlarged);
      g_object_unref(enlarged);
    }
    if (once) g_object_unref(once);
    if (twice) g_object_unref(twice);
  }
  EXPECT_GT(images, 40);
  // Energies are summed over all images, so one image with only thin straight strokes cannot fail
  // the test alone.
  EXPECT_GT(twins_energy, 1.5 * enlarged_energy);
}

// The language combo reads as a combo: its image carries a dark arrow in
// the right end its text padding keeps free, and nothing dark elsewhere.
TEST(SkinArt, ComboImageCarriesItsArrowInTheEndTheTextLeavesFree) {
  constexpr int kArrowWidth = 30;  // the combo's right text padding
  for (const char* name : {"skin/combo.png", "skin/combo@2x.png"}) {
    GdkPixbuf* image = gdk_pixbuf_new_from_file((SkinDir() / name).c_str(), nullptr);
    ASSERT_NE(image, nullptr) << name;
    // Scale comes from the width: 220 gives 1, 440 gives 2, which scales the arrow zone and the
    // threshold.
    const int scale = gdk_pixbuf_get_width(image) / 220;
    const int channels = gdk_pixbuf_get_n_channels(image);
    const guchar* pixels = gdk_pixbuf_read_pixels(image);
    int in_arrow = 0;
    int elsewhere = 0;
    for (int y = 0; y < gdk_pixbuf_get_height(image); ++y) {
      for (int x = 0; x < gdk_pixbuf_get_width(image); ++x) {
        const guchar* p = pixels + y * gdk_pixbuf_get_rowstride(image) + x * channels;
        // A pixel counts as dark when its red channel is below 128 and, with alpha, it is at least
        // half opaque; other channels are not looked at.
        if (p[0] >= 128 || (channels == 4 && p[3] < 128)) continue;
        // The arrow zone is the rightmost scale times 30 columns: at width 220 and scale 1, x from
        // 190 on.
        ++(x >= gdk_pixbuf_get_width(image) - scale * kArrowWidth ? in_arrow : elsewhere);
      }
    }
    g_object_unref(image);
    // At least 8 dark pixels per scale step must fall in the arrow zone, and none outside it.
    EXPECT_GT(in_arrow, 8 * scale) << name;
    EXPECT_EQ(elsewhere, 0) << name;
  }
}

TEST(SkinArt, FailsWithoutAnOutputFolder) {
  // No output folder argument must end with exit code 1.
  EXPECT_EQ(RunCommand({SkinArtProgram().string()}).exitCode, 1);
  const test::TempDir dir;
  const fs::path blocker = dir.Write("file", "not a folder");
  // A path whose parent is a regular file cannot be created, so the program must fail with code 1
  // and say why on stderr.
  const CommandResult result = RunCommand({SkinArtProgram().string(), (blocker / "x").string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(result.err.empty());
}

}  // namespace
}  // namespace skintest
