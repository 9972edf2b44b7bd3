// Bitmap-font text drawn from the coded atlas: each glyph's pixels tell
// which atlas cell landed where.
#include "draw/text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/draw/draw_fixture.h"

namespace {

using draw_testing::AtlasTest;
using draw_testing::texel;

class TextTest : public AtlasTest {
 protected:
  // The glyph of c has its left edge at pixel x and its bottom row at y:
  // the first and fourth texel columns of its cell sit exactly there.
  void expect_glyph(char c, int x, int y, const std::string& what) {
    for (int du : {0, 3})
      for (int dv : {1, 7, 13})
        EXPECT_EQ(texel_at(x + du, y + dv), glyph_texel(c, du, dv))
            << what << ": '" << c << "' at " << x << "," << y << " (+" << du << ",+" << dv << ")";
  }
};

TEST_F(TextTest, PlacementAlignmentAndPitch) {
  struct Case {
    const char* what;
    std::string text;
    float x, y, origin_x, origin_y;
    int charset, align;
    int bottom;                                // the glyphs' bottom row
    std::vector<std::pair<char, int>> glyphs;  // each glyph's left edge
  } cases[] = {
      {"left", "Mi", 100, 100, 0, 0, 100, 0, 94, {{'M', 100}, {'i', 110}}},
      {"centred: 13 wide starts at 93.5, cut to 93",
       "Mi",
       100,
       100,
       0,
       0,
       100,
       1,
       94,
       {{'M', 93}, {'i', 103}}},
      {"ending at x", "Mi", 100, 100, 0, 0, 100, 2, 94, {{'M', 87}, {'i', 97}}},
      {"window origin added", "Ab", 10, 40, 30, 20, 100, 0, 54, {{'A', 40}, {'b', 48}}},
      {"position rounded half away from zero", "A", 100.5f, 100.5f, 0, 0, 100, 0, 95, {{'A', 101}}},
      {"digit pitch", "12", 100, 100, 0, 0, 102, 0, 94, {{'1', 100}, {'2', 110}}},
      {"digit pitch centred by the font's widths",
       "11",
       100,
       100,
       0,
       0,
       102,
       1,
       94,
       {{'1', 94}, {'1', 104}}},
      {"a double quote takes no room", "A\"B", 50, 100, 0, 0, 100, 0, 94, {{'A', 50}, {'B', 58}}},
      {"tab and carriage return skipped",
       "a\t\rb",
       50,
       100,
       0,
       0,
       100,
       0,
       94,
       {{'a', 50}, {'b', 56}}},
      {"accented letter", "\xE9x", 50, 100, 0, 0, 100, 0, 94, {{'\xE9', 50}, {'x', 56}}},
  };
  for (const Case& c : cases) {
    glClear(GL_COLOR_BUFFER_BIT);
    mnw.origin_x = c.origin_x;
    mnw.origin_y = c.origin_y;
    OGL_string(0, c.x, c.y, c.text, 9999, c.charset, c.align);
    for (const auto& g : c.glyphs) expect_glyph(g.first, g.second, c.bottom, c.what);
  }
  // The blank cell of the double quote lies under the B, and nothing is
  // left of the text.
  EXPECT_EQ(texel_at(49, 101), texel{});
}

TEST_F(TextTest, ColourModulatesTheGlyphs) {
  colr.assign(46, 1.0f, 0.0f, 1.0f);
  OGL_string(46, 50, 100, "A", 9999, 100, 0);
  const auto p = pixel(50, 100);
  EXPECT_EQ(p[1], 0) << "green taken out by the colour";
  EXPECT_EQ(p[0], glyph_texel('A', 0, 6).u & 255);
}

TEST_F(TextTest, WrappingBreaksAfterSpacesAndLineFeeds) {
  // 6 per a, 7 per b, 3 per space: after "aaaa " the pen is at 27, and the
  // next word counts 6 a byte: 51 > 50 breaks; after "bbbb ", 31 + 24 > 50.
  EXPECT_FLOAT_EQ(OGL_string(0, 20, 100, "aaaa bbbb cccc", 50, 100, 0), 70.0f);
  // Lines 10 apart overlap by 5 rows: read each where only it is drawn.
  EXPECT_EQ(texel_at(20, 94 + 7), glyph_texel('a', 0, 7)) << "first line";
  EXPECT_EQ(texel_at(20, 84 + 7), glyph_texel('b', 0, 7)) << "second line";
  EXPECT_EQ(texel_at(20, 74 + 3), glyph_texel('c', 0, 3)) << "third line";
  EXPECT_EQ(texel_at(20 + 24, 94 + 12), glyph_texel(' ', 0, 12)) << "the space ends the first line";

  struct Case {
    const char* what;
    std::string text;
    float wrap;
    float result;
  } cases[] = {
      {"no wrap at 0", "aaaa bbbb cccc dddd eeee", 0, 100},
      {"no wrap at 9999", "aaaa bbbb cccc dddd eeee", 9999, 100},
      {"wide enough", "aaaa bbbb cccc", 200, 90},
      {"a word longer than the column is not split", "aaaaaaaaaaaaaaaaaaaa", 30, 90},
      {"line feed", "ab\ncd", 400, 80},
      {"trailing line feed counts its line", "ab\ncd\n", 400, 80},
      {"lone line feed", "\n", 400, 90},
      {"break on - and /", "aaaa-bbbb/cccc", 40, 70},
      {"a UTF-8 letter is one glyph in the look ahead: 27 + 18 fits",
       "aaaa \xC3\xB1\xC3\xB1\xC3\xB1", 50, 90},
      {"empty", "", 400, 100},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(OGL_string(0, 20, 100, c.text, c.wrap, 100, 0), c.result) << c.what;

  glClear(GL_COLOR_BUFFER_BIT);
  OGL_string(0, 20, 100, "ab\ncd", 400, 100, 0);
  EXPECT_EQ(texel_at(20, 94 + 12), glyph_texel('a', 0, 12));
  EXPECT_EQ(texel_at(20, 84 + 3), glyph_texel('c', 0, 3)) << "the line feed starts a new line";
  EXPECT_EQ(texel_at(34, 94 + 12), texel{}) << "the line feed is not drawn";

  // Each wrapped line is centred on its own: "Mi " (16 wide) from 12, then
  // "Mi" (13 wide) from 13.5, cut to 13.
  glClear(GL_COLOR_BUFFER_BIT);
  OGL_string(0, 20, 100, "Mi Mi", 20, 100, 1);
  EXPECT_EQ(texel_at(12, 94 + 12), glyph_texel('M', 0, 12));
  EXPECT_EQ(texel_at(13, 84 + 3), glyph_texel('M', 0, 3));
}

TEST_F(TextTest, ResultOfUnwrappedTextIsTheRoundedY) {
  EXPECT_FLOAT_EQ(OGL_string(0, 20, 100.4f, "ab", 9999, 100, 0), 100.0f);
  EXPECT_FLOAT_EQ(OGL_string(0, 20, 100.6f, "ab", 0, 100, 0), 101.0f);
  mnw.origin_y = 30;
  EXPECT_FLOAT_EQ(OGL_string(0, 20, 100.6f, "", 0, 100, 0), 101.0f);
}

TEST_F(TextTest, GlyphScaleEnlargesTheQuadNotTheCell) {
  oglp = 2.0f;
  OGL_string(0, 50, 100, "A", 9999, 100, 0);
  ogl_text.reset();
  EXPECT_EQ(texel_at(50, 94), glyph_texel('A', 0, 0));
  EXPECT_EQ(texel_at(57, 94 + 29), glyph_texel('A', 3, 14));
  EXPECT_EQ(texel_at(58, 94), texel{}) << "texel column 4 is transparent";
}

TEST_F(TextTest, MeasureAndGreyString) {
  EXPECT_EQ(OGL_string_width("Mi", 100), 13.0f);
  EXPECT_EQ(OGL_string_width("a\"{}~\t", 102), 6.0f);

  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  OGL_gray_string(0, 100, 100, "Mi");
  // Centred: starts at 93.5, rounded to 94; the box spans 91.5 to 108.5.
  expect_glyph('M', 94, 94, "grey string");
  EXPECT_NEAR(pixel(100, 100)[0], 128, 1) << "half-transparent box in colour 12";
  EXPECT_EQ(pixel(90, 100)[0], 255) << "left of the box";
  EXPECT_EQ(pixel(100, 108)[0], 255) << "above the box";
}

TEST_F(TextTest, Utf8TextBecomesTheFontsBytes) {
  struct Case {
    const char* what;
    std::string text;
    std::string font;  // the bytes drawn
  } cases[] = {
      {"a letter the font has", "new \xC3\xB1.txt", "new \xF1.txt"},
      {"every Latin-1 glyph of the font",
       "\xC3\x81\xC3\xA1\xC3\x89\xC3\xA9\xC3\x8D\xC3\xAD\xC3\x93\xC3\xB3\xC3\x9A\xC3\xBA\xC3\x91"
       "\xC3\xB1\xC2\xBF\xC3\xBB",
       "\xC1\xE1\xC9\xE9\xCD\xED\xD3\xF3\xDA\xFA\xD1\xF1\xBF\xFB"},
      {"a Latin-1 letter without a glyph",
       "\xC3\x87"
       "essna",
       "?essna"},
      {"a no-break space and a C1 control", "\xC2\xA0\xC2\x80", "??"},
      {"one ? for each character of three and four bytes", "\xE2\x82\xAC\xF0\x9F\x98\x80", "??"},
      {"raw Latin-1 bytes stay", "Espa\xF1ol \xBF", "Espa\xF1ol \xBF"},
      {"a raw byte beside a sequence", "\xE9\xC3\xA9", "\xE9\xE9"},
      {"a cut sequence alone", "\xC3", "\xC3"},
      {"a cut sequence before text", "\xC3x\xE2\x82", "\xC3x\xE2\x82"},
      {"a continuation byte alone", "\xA9", "\xA9"},
      {"an overlong form", "\xC1\xB1\xC0\xAF", "\xC1\xB1\xC0\xAF"},
      {"a surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"past the last code point", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
      {"the last code point", "\xF4\x8F\xBF\xBF", "?"},
  };
  for (const Case& c : cases) {
    std::string scratch;
    EXPECT_EQ(OGL_font_bytes(c.text, &scratch), c.font) << c.what;
    int width = 0;
    for (char b : c.font) width += OGL_glyph_width((unsigned char)b);
    EXPECT_EQ(OGL_string_width(c.text, charset_ui), float(width)) << c.what;
  }
  // The widths the reader meets: a UTF-8 letter is as wide as its byte, a
  // letter without a glyph as wide as "?", a raw byte keeps its width and a
  // cut sequence stays as narrow as before.
  EXPECT_EQ(OGL_string_width("\xC3\xB1", charset_ui), OGL_string_width("\xF1", charset_ui));
  EXPECT_EQ(OGL_string_width("\xC3\x87", charset_ui), OGL_string_width("?", charset_ui));
  EXPECT_EQ(OGL_string_width("\xF1", charset_ui), 6.0f);
  EXPECT_EQ(OGL_string_width("\xC3", charset_ui), 0.0f);
  // The grid font is indexed by the bytes as they come.
  EXPECT_EQ(OGL_string_width("\xC3\xB1", charset_grid), 0.0f);

  // A plain ASCII text is not copied.
  const std::string ascii = "my notes.txt";
  std::string scratch;
  EXPECT_EQ(&OGL_font_bytes(ascii, &scratch), &ascii);
  EXPECT_TRUE(scratch.empty());
}

TEST_F(TextTest, Utf8TextDrawsAsTheFontsBytes) {
  auto frame = [this](const std::string& text, float wrap, int charset, int align) {
    glClear(GL_COLOR_BUFFER_BIT);
    OGL_string(0, 100, 100, text, wrap, charset, align);
    std::vector<unsigned char> px(size_t(width_) * size_t(height_) * 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  };
  struct Case {
    const char* what;
    std::string utf8, bytes;
    float wrap;
    int charset, align;
  } cases[] = {
      {"a letter the font has",
       "a\xC3\xB1"
       "b",
       "a\xF1"
       "b",
       9999, charset_ui, align_left},
      {"a letter without a glyph, centred",
       "a\xC3\x87"
       "b",
       "a?b", 9999, charset_ui, align_centre},
      {"wrapped and ending at x", "a \xC3\xB1\xC3\xB1 \xC3\x87", "a \xF1\xF1 ?", 20, charset_ui,
       align_right},
      {"on the fixed pitch",
       "1\xC3\xB1"
       "2",
       "1\xF1"
       "2",
       9999, charset_fixed, align_left},
  };
  for (const Case& c : cases)
    EXPECT_EQ(frame(c.utf8, c.wrap, c.charset, c.align), frame(c.bytes, c.wrap, c.charset, c.align))
        << c.what;
  // Drawn where a reader looks: the glyph of byte 0xF1 right after the a.
  frame(
      "a\xC3\xB1"
      "b",
      9999, charset_ui, align_left);
  expect_glyph('\xF1', 106, 94, "UTF-8 letter");
  expect_glyph('b', 112, 94, "after the UTF-8 letter");
}

TEST_F(TextTest, UnknownCharsetIsFatalAtItsAlwaysReportedLine) {
  EXPECT_EXIT(OGL_string(0, 10, 10, "x", 0, 99, 0), ::testing::ExitedWithCode(1),
              "String proc with bad charset!");
  EXPECT_EXIT(
      {
        g_alert_hooks.show = draw_testing::print_alert_and_exit;
        OGL_string(0, 10, 10, "x", 0, 99, 0);
      },
      ::testing::ExitedWithCode(1), "String proc with bad charset! \\(.*text\\.cpp line 493\\)");
}

}  // namespace
