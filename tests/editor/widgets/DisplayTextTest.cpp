#include "editor/widgets/DisplayText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/widgets/WidgetTest.h"

namespace {

using DisplayTextTest = testsupport::WidgetTest;

// The text again from its lines: a line ending in "/" or cut between
// characters continues on the next without a blank.
std::string joined(const std::vector<std::string>& lines, const std::string& text) {
  std::string out;
  for (const std::string& line : lines) {
    if (!out.empty() && text.compare(out.size(), 1, " ") == 0) out += ' ';
    out += line;
  }
  return out;
}

}  // namespace

TEST_F(DisplayTextTest, WrapKeepsEveryLineInsideTheWidthAndEveryCharacter) {
  Font& font = global.font;
  struct Case {
    std::string text;
    float widthInX;  // the width in widths of "x"
    size_t lines;    // 0: not checked
  };
  const std::vector<Case> cases = {
      {"short", 40, 1},
      {"two words", 8, 2},
      // A path breaks after its folders' "/".
      {"could not load (/home/someone/presets/night drive.tarvofxpreset)", 18, 0},
      // A piece between two "/" wider than a line breaks between characters,
      // whole UTF-8 characters only.
      {"/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 6, 0},
  };
  const float x = font.getWidth("x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const float width = c.widthInX * x;
    const std::vector<std::string> lines = displaytext::wrap(font, c.text, width);
    if (c.lines != 0) {
      EXPECT_EQ(lines.size(), c.lines);
    }
    EXPECT_GT(lines.size(), 0u);
    for (const std::string& line : lines) {
      EXPECT_LE(font.getWidth(line), width) << line;
      ASSERT_FALSE(line.empty());
      EXPECT_NE(static_cast<unsigned char>(line[0]) & 0xC0, 0x80) << "a line starts inside a character";
    }
    EXPECT_EQ(joined(lines, c.text), c.text);
  }
  // The path's lines end where its folders do.
  const auto path = displaytext::wrap(font, cases[2].text, cases[2].widthInX * x);
  ASSERT_GT(path.size(), 2u);
  EXPECT_EQ(path[1].back(), '/');
}
