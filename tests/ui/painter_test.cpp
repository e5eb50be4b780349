/*
 * Renders layouts through a PaintManager into cairo image surfaces, then checks single pixels,
 * counts of changed pixels and contrast ratios against expected colours. Image wraps one render
 * and reads its ARGB32 words. PainterTest::Load zips an in-memory package with two four-colour
 * state strips and one undecodable entry, builds the given XML against it and attaches the tree as
 * the manager's root. Each test then sets the client size, drives focus, keys or the mouse, and
 * renders again, so an Image shows the state at the moment it is built. The last test calls
 * ImageCache directly.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "fixtures/zip_bytes.h"
#include "tests/ui/test_support.h"
#include "ui/builder.h"
#include "ui/edit.h"
#include "ui/keys.h"
#include "ui/image_cache.h"
#include "ui/paint_manager.h"
#include "ui/painter.h"
#include "ui/progress.h"

namespace {

using ui_test::Pixel;

// Owns a rendered surface and reads its pixels.
class Image {
 public:
  // Renders at construction and owns the surface until destruction. A null surface from a failed
  // render is accepted by valid() and the destructor, but width(), height() and At() need valid()
  // to be true.
  explicit Image(ui::PaintManager& manager, int scale = 1)
      : surface_(ui::RenderToSurface(manager, scale)) {}
  ~Image() {
    if (surface_) cairo_surface_destroy(surface_);
  }
  bool valid() const { return surface_ != nullptr; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  // Reads the pixel as one native 32-bit word because ARGB32 stores each pixel that way, with
  // alpha in the top byte. Rows start at multiples of the stride, which can exceed 4 × width. For
  // example, opaque red 0xFFFF0000 yields {255, 255, 0, 0}, which is kRed.
  Pixel At(int x, int y) const {
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    const auto argb = *reinterpret_cast<const std::uint32_t*>(row + 4 * x);
    return Pixel{argb >> 24, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
  }
  // Pixels within `r` that differ from `background`.
  int CountDifferent(const ui::Rect& r, Pixel background) const {
    // The rectangle is half-open (left and top included, right and bottom excluded), so Rect{0, 0,
    // 200, 24} visits 4800 pixels. It must lie inside the surface.
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) count += At(x, y) == background ? 0 : 1;
    }
    return count;
  }

 private:
  cairo_surface_t* surface_;
};

// Pixel fields are ordered {a, r, g, b}, so these are the opaque colours written as 0xAARRGGBB in
// the strips below; for example, 0xFF808080 is kGrey.
constexpr Pixel kRed{255, 255, 0, 0};
constexpr Pixel kGreen{255, 0, 255, 0};
constexpr Pixel kBlue{255, 0, 0, 255};
constexpr Pixel kGrey{255, 128, 128, 128};
constexpr Pixel kWhite{255, 255, 255, 255};

class PainterTest : public ::testing::Test {
 protected:
  void Load(const std::string& xml) {
    ui_test::Entries entries;
    // The columns are 10 pixels wide and run normal, hot, pushed, disabled, as the button-state
    // test checks. selected.png holds the same colours in reverse order, so a selected control's
    // states read grey, blue, green, red.
    entries["strip.png"] = ui_test::MakeStripPng({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808080}, 10, 10);
    entries["selected.png"] = ui_test::MakeStripPng({0xFF808080, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}, 10, 10);
    // An entry that exists but cannot be decoded, so that an image that fails to decode can be
    // told apart from a missing one.
    entries["broken.png"] = "not an image";
    // The package is set before building because BuildFromString resolves image names against the
    // manager's package. The focus-ring test calls Load once per colour on the same manager.
    manager_.SetPackage(ui::Package::FromMemory(test::MakeZip(entries), nullptr));
    std::string error;
    auto root = ui::BuildFromString(*manager_.GetPackage(), xml, &manager_, &error);
    ASSERT_NE(root, nullptr) << error;
    manager_.AttachRoot(std::move(root));
  }

  ui::PaintManager manager_;
};

TEST_F(PainterTest, TestSkinRendersSomethingBesidesTheBackground) {
  manager_.SetPackage(ui_test::TestSkin());
  std::string error;
  auto root = ui::Build(*manager_.GetPackage(), "skin/main.xml", &manager_, &error);
  ASSERT_NE(root, nullptr) << error;
  manager_.AttachRoot(std::move(root));
  const Image image(manager_);
  ASSERT_TRUE(image.valid());
  EXPECT_EQ(image.width(), 400);
  EXPECT_EQ(image.height(), 300);
  // background.png is generated from 0xFF203040, which explains the expected {255, 0x20, 0x30,
  // 0x40}.
  EXPECT_EQ(image.At(200, 153), kWhite) << "the root's background";
  EXPECT_EQ(image.At(150, 5), (Pixel{255, 0x20, 0x30, 0x40})) << "the caption's bkimage";
  // Text, combo, options and edit on the welcome page draw over the white.
  EXPECT_GT(image.CountDifferent(ui::Rect{0, 40, 400, 260}, kWhite), 500);
  const ui::Rect close = manager_.FindControl(L"close_btn")->GetPos();
  // The close button's centre is expected to show red, the first column (normal state) of the
  // skin's strip.
  EXPECT_EQ(image.At((close.left + close.right) / 2, (close.top + close.bottom) / 2), kRed);

  // The file must be over 1000 bytes, which rules out an empty or trivial PNG for a 400×300
  // render. The file is removed afterwards.
  const std::string png = (std::filesystem::temp_directory_path() / "ui_painter_test.png").string();
  ASSERT_TRUE(ui::RenderToPng(manager_, png));
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  std::filesystem::remove(png);
}

// WCAG's relative luminance and contrast ratio.
double Luminance(Pixel p) {
  // Linearises one sRGB channel. For example, 128 gives v ≈ 0.502, which is above the threshold,
  // so ((0.502 + 0.055) / 1.055)^2.4 ≈ 0.216.
  const auto channel = [](unsigned c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  // The weights sum to 1, so white gives 1.0 and black gives 0.
  return 0.2126 * channel(p.r) + 0.7152 * channel(p.g) + 0.0722 * channel(p.b);
}

double Contrast(Pixel a, Pixel b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The result does not depend on argument order and runs from 1 to 21; white against black gives
  // 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The keyboard's focus ring stands out at least 3:1 from what it is drawn
// on, whatever that is: the white page, the blue header, a dark picture.
TEST_F(PainterTest, FocusRingHasContrastOnAnyBackground) {
  // The backgrounds run from white, through two blues and a dark slate, to black.
  for (const char* colour : {"#FFFFFFFF", "#FF1E6FD9", "#FF5B9BF0", "#FF1F2937", "#FF000000"}) {
    SCOPED_TRACE(colour);
    // The inset puts the 40×20 button at x 10..50, y 10..30. Row 8 is therefore just above the
    // button, and columns 8..51 span the ring plus two pixels on each side.
    Load(std::string(R"(<VerticalLayout bkcolor=")") + colour + R"(" inset="10,10,10,10">
              <Button name="b" width="40" height="20"/>
            </VerticalLayout>)");
    manager_.SetClientSize(100, 60);
    manager_.SetFocus(manager_.FindControl(L"b"), true);
    const Image image(manager_);
    // (90, 50) lies right of and below the button, inside the layout's own background colour.
    const Pixel background = image.At(90, 50);
    // Starts at 1, the lowest possible ratio, and keeps the highest ratio found along the row, so
    // one pixel of the ring with enough contrast passes.
    double best = 1;
    for (int x = 8; x < 52; ++x) best = std::max(best, Contrast(image.At(x, 8), background));
    EXPECT_GE(best, 3.0) << "the ring's top edge, two pixels above the button";
  }
}

// A focused field draws its selection behind the selected text only.
TEST_F(PainterTest, FieldDrawsItsSelection) {
  Load(R"(<VerticalLayout bkcolor="#FFFFFFFF">
            <Edit name="e" width="200" height="24" text="/opt/product"/>
          </VerticalLayout>)");
  manager_.SetClientSize(200, 24);
  auto* field = ui::As<ui::Edit>(manager_.FindControl(L"e"));
  // Focus comes first, so plain counts the text (and caret, if drawn) without any selection.
  manager_.SetFocus(field);
  const int plain = Image(manager_).CountDifferent(ui::Rect{0, 0, 200, 24}, kWhite);
  // Two Shift+Left presses extend a selection over the last two characters, "ct", which must form
  // a single rectangle.
  field->OnKey(ui::Key::kLeft, ui::KeyModifier::kShift);
  field->OnKey(ui::Key::kLeft, ui::KeyModifier::kShift);
  const std::vector<ui::Rect> selected = field->GetSelectionRects();
  ASSERT_EQ(selected.size(), 1u);
  const Image image(manager_);
  // The selection must add at least 20 changed pixels to the focused rendering.
  EXPECT_GT(image.CountDifferent(ui::Rect{0, 0, 200, 24}, kWhite), plain + 20);
  // Twelve pixels left of the selection's start, near the top, the field must still be white.
  EXPECT_EQ(image.At(selected[0].left - 12, 2), kWhite) << "not before the selection";
  EXPECT_NE(image.At(selected[0].left + 1, selected[0].top + 1), kWhite);
}

TEST_F(PainterTest, ButtonStatePicksItsQuarterOfTheStrip) {
  Load(R"(<VerticalLayout bkcolor="#FFFFFFFF">
            <Button name="b" width="40" height="40" stateimage="strip.png"/>
            <Option name="o" width="40" height="40" stateimage="strip.png" selectedstateimage="selected.png"/>
          </VerticalLayout>)");
  // The VerticalLayout stacks the button over y 0..40 and the option over y 40..80. Each 10-pixel
  // strip column is stretched to 40 pixels, so the centre (20, 20) shows exactly one state.
  manager_.SetClientSize(100, 100);
  ui::Control* b = manager_.FindControl(L"b");
  const auto centre = [&] { return Image(manager_).At(20, 20); };
  EXPECT_EQ(centre(), kRed) << "normal";
  manager_.OnMouseMove(20, 20);
  EXPECT_EQ(centre(), kGreen) << "hot";
  manager_.OnMouseDown(20, 20);
  EXPECT_EQ(centre(), kBlue) << "pushed";
  // The button is still pressed, but the pointer has moved off it, so it falls back to normal.
  // Releasing outside the button does not click it.
  manager_.OnMouseMove(90, 90);
  EXPECT_EQ(centre(), kRed) << "pressed but the mouse is away";
  manager_.OnMouseUp(90, 90);
  b->SetEnabled(false);
  EXPECT_EQ(centre(), kGrey) << "disabled";

  // No bleeding from the neighbouring state at the scaled edges.
  const Image image(manager_);
  // x = 0 and x = 39 sit on the stretched column's borders, where sampling that reached into the
  // adjacent column would blend in its colour.
  EXPECT_EQ(image.At(0, 20), kGrey);
  EXPECT_EQ(image.At(39, 20), kGrey);

  EXPECT_EQ(image.At(20, 60), kRed) << "unselected option";
  // Press and release on the option select it. The pointer stays over it, so it is also hot, which
  // picks selected.png's second column, blue.
  manager_.OnMouseMove(20, 60);
  manager_.OnMouseDown(20, 60);
  manager_.OnMouseUp(20, 60);
  EXPECT_EQ(Image(manager_).At(20, 60), kBlue) << "selected and hot: second quarter of its strip";
}

// On a surface of scale 2 an image is drawn from its twin at twice the
// size, pixel for pixel, state strips included; an image without a twin is
// the 1x one enlarged, and scale 1 never takes the twin.
TEST_F(PainterTest, ScaleTwoDrawsTheTwiceAsLargeTwinWhenThereIsOne) {
  ui_test::Entries entries;
  // pic.png is 10×10 (red | green), and its twin is 20×20 (blue | grey). At scale 2 the twin maps
  // pixel for pixel; alone.png has no twin.
  entries["skin/pic.png"] = ui_test::MakeStripPng({0xFFFF0000, 0xFF00FF00}, 5, 10);
  entries["skin/pic@2x.png"] = ui_test::MakeStripPng({0xFF0000FF, 0xFF808080}, 10, 20);
  entries["skin/alone.png"] = ui_test::MakeStripPng({0xFFFF0000, 0xFF00FF00}, 5, 10);
  entries["skin/strip.png"] =
      ui_test::MakeStripPng({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808080}, 10, 10);
  entries["skin/strip@2x.png"] =
      ui_test::MakeStripPng({0xFF808080, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}, 20, 20);
  manager_.SetPackage(ui::Package::FromMemory(test::MakeZip(entries), nullptr));
  std::string error;
  // Two of the image paths use backslashes, yet are expected to find the skin/ entries.
  auto root = ui::BuildFromString(*manager_.GetPackage(), R"(
      <HorizontalLayout bkcolor="#FFFFFFFF">
        <Control width="10" height="10" bkimage="skin\pic.png"/>
        <Control width="10" height="10" bkimage="skin/alone.png"/>
        <Button width="10" height="10" stateimage="skin\strip.png"/>
      </HorizontalLayout>)", &manager_, &error);
  ASSERT_NE(root, nullptr) << error;
  manager_.AttachRoot(std::move(root));
  // The three 10-pixel controls sit at x 0, 10 and 20, so at scale 2 they cover 0..19, 20..39 and
  // 40..59.
  manager_.SetClientSize(30, 10);

  const Image twice(manager_, 2);
  ASSERT_EQ(twice.width(), 60);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(twice.At(x, 10), kBlue) << x;
  for (int x = 10; x < 20; ++x) EXPECT_EQ(twice.At(x, 10), kGrey) << x;
  // alone.png is stretched ×2, so its red half covers 20..29 and its green half 30..39. The twin
  // strip is 80 wide, and its first 20-pixel column, grey, shows at 45.
  EXPECT_EQ(twice.At(22, 10), kRed) << "no twin: the 1x image";
  EXPECT_EQ(twice.At(38, 10), kGreen);
  EXPECT_EQ(twice.At(45, 10), kGrey) << "the twin strip's normal state";

  const Image once(manager_);
  EXPECT_EQ(once.At(2, 5), kRed);
  EXPECT_EQ(once.At(7, 5), kGreen);
  EXPECT_EQ(once.At(25, 5), kRed) << "the 1x strip's normal state";
}

TEST_F(PainterTest, ProgressFillsInProportion) {
  // A value of 50 in 0..200 is a quarter. Over a width of 100, the fill ends at x = 25: 24 is blue
  // and 26 is white.
  Load(R"(<VerticalLayout bkcolor="#FFFFFFFF">
            <Progress name="p" height="10" min="0" max="200" value="50" forecolor="#FF0000FF"/>
          </VerticalLayout>)");
  manager_.SetClientSize(100, 20);
  Image quarter(manager_);
  EXPECT_EQ(quarter.At(10, 5), kBlue);
  EXPECT_EQ(quarter.At(24, 5), kBlue);
  EXPECT_EQ(quarter.At(26, 5), kWhite);
  auto* p = ui::As<ui::Progress>(manager_.FindControl(L"p"));
  // 1000 is clamped to max, giving 200, so the fill reaches the last column, 99.
  p->SetValue(1000);
  EXPECT_EQ(p->GetValue(), 200);
  EXPECT_EQ(Image(manager_).At(99, 5), kBlue);
}

TEST_F(PainterTest, TextAndMissingImages) {
  // Four 30-pixel rows in 120×120: label 0..30, missing image 30..60, broken image 60..90, green
  // rounded label 90..120.
  Load(R"(<VerticalLayout bkcolor="#FFFFFFFF">
            <Label name="t" height="30" text="Hello World" textcolor="#FF000000"/>
            <Control height="30" bkimage="missing.png"/>
            <Control height="30" bkimage="broken.png"/>
            <Label height="30" text="" bkcolor="#FF00FF00" borderround="10,10"/>
          </VerticalLayout>)");
  manager_.SetClientSize(120, 120);
  const Image image(manager_);
  EXPECT_GT(image.CountDifferent(ui::Rect{0, 0, 120, 30}, kWhite), 30) << "glyphs";
  EXPECT_EQ(image.CountDifferent(ui::Rect{0, 30, 120, 90}, kWhite), 0) << "images that do not load draw nothing";
  EXPECT_EQ(image.At(60, 105), kGreen);
  // (0, 90) is the green label's top-left corner, which the radius-10 rounding leaves unpainted.
  EXPECT_EQ(image.At(0, 90), kWhite) << "rounded corner";
}

// Han characters drawn in Simplified Chinese take other forms than in
// Japanese: the window's text language chooses, not the desktop's locale.
TEST_F(PainterTest, TextLanguageChoosesTheGlyphForms) {
  Load(R"(<VerticalLayout bkcolor="#FFFFFFFF">
            <Label height="40" text="骨直写角" textcolor="#FF000000" font="0"/>
          </VerticalLayout>)");
  // The font is added after Load; the label's font="0" refers to this id when it is painted.
  manager_.AddFont(0, ui::Font{L"Sans", 24});
  manager_.SetClientSize(120, 40);
  // Captures all 120×40 pixels of a render under the given tag. The second zh-CN render must match
  // the first, so any difference comes from the tag alone.
  auto render = [this](const char* tag) {
    manager_.SetTextLanguage(tag);
    const Image image(manager_);
    std::vector<Pixel> pixels;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 120; ++x) pixels.push_back(image.At(x, y));
    }
    return pixels;
  };
  const std::vector<Pixel> simplified = render("zh-CN");
  EXPECT_NE(simplified, render("ja"));
  EXPECT_NE(simplified, render("zh-TW"));
  EXPECT_EQ(simplified, render("zh-CN"));
}

TEST(ImageCacheTest, DecodesImagesAndRefusesGarbageAndGiants) {
  // The caller owns the returned surface and must destroy it.
  cairo_surface_t* ok = ui::ImageCache::Decode(ui_test::MakeStripPng({0xFF00FF00}, 3, 2));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(ok), 3);
  cairo_surface_destroy(ok);
  EXPECT_EQ(ui::ImageCache::Decode(""), nullptr);
  EXPECT_EQ(ui::ImageCache::Decode("GIF89a garbage"), nullptr);
  // One pixel wider than kMaxDimension is rejected even though the PNG is well formed.
  EXPECT_EQ(ui::ImageCache::Decode(ui_test::MakeStripPng({0xFF000000}, ui::ImageCache::kMaxDimension + 1, 1)),
            nullptr);

  ui::ImageCache cache;
  int loads = 0;
  // The loader counts its calls. Returning nullopt means the image is absent; the second Get for
  // "a" must not call the loader again.
  const auto load = [&]() -> std::optional<std::string> {
    ++loads;
    return std::nullopt;
  };
  EXPECT_EQ(cache.Get("a", load), nullptr);
  EXPECT_EQ(cache.Get("a", load), nullptr);
  EXPECT_EQ(loads, 1) << "a missing image is looked up once";
}

}  // namespace
