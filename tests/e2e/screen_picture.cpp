/*
 * Turns the cells of a test terminal into SVG text in layers: a black sheet, then coloured
 * background runs, then glyphs on top, since later SVG elements cover earlier ones. It reads the
 * terminal as it stands, without waiting, so a caller must let the output settle first. The result
 * depends only on the cells and the size asked for, which lets a test compare it byte for byte
 * with a stored file.
 */
#include "tests/e2e/screen_picture.h"

#include <algorithm>
#include <map>

#include "console/cp437.h"

namespace keldoran::testing {
namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;

// The sixteen colours of the PC's text modes.
const char* const kPalette[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                  "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                  "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// Quotes need no escape here, because the glyph is written as element content and not inside an
// attribute.
void AppendEscaped(std::string& out, char32_t glyph) {
  switch (glyph) {
    case U'&': out += "&amp;"; break;
    case U'<': out += "&lt;"; break;
    case U'>': out += "&gt;"; break;
    default: AppendUtf8(out, glyph);
  }
}

}  // namespace

std::string ScreenPicture(const PtyTerminal& t, int rows, int columns) {
  const int width = columns * kCellWidth;
  const int height = rows * kCellHeight;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"" + std::string(kPalette[0]) + "\"/>\n";
  // Backgrounds other than black, in runs along each row.
  for (int row = 1; row <= rows; ++row) {
    // No step in the loop header: each pass jumps past the run it measured. Columns 11 to 20 in
    // one colour on row 3 give x 90, y 32, width 90.
    for (int column = 1; column <= columns;) {
      // A negative background counts as black, so it joins a black run and draws nothing.
      const int colour = std::max(0, t.Background(column, row));
      int end = column;
      while (end + 1 <= columns && std::max(0, t.Background(end + 1, row)) == colour) ++end;
      if (colour != 0) {
        svg += "<rect x=\"" + std::to_string((column - 1) * kCellWidth) + "\" y=\"" +
               std::to_string((row - 1) * kCellHeight) + "\" width=\"" +
               std::to_string((end - column + 1) * kCellWidth) + "\" height=\"" + std::to_string(kCellHeight) +
               "\" fill=\"" + kPalette[colour & 15] + "\"/>\n";
      }
      column = end + 1;
    }
  }
  // The glyphs, grouped by colour, each one placed at its cell: a font's own
  // advance is not the cell's width, so a run of text would drift.
  std::map<int, std::string> glyphsOf;  // colour -> its text elements
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const char32_t glyph = t.Glyph(column, row);
      // Empty cells and spaces leave no element; their background is already drawn.
      if (glyph == 0 || glyph == U' ') continue;
      std::string& out = glyphsOf[t.Colour(column, row) & 15];
      // The y is the text's baseline, 4 pixels above the cell's bottom edge: 12 for row 1.
      out += "<text x=\"" + std::to_string((column - 1) * kCellWidth) + "\" y=\"" +
             std::to_string(row * kCellHeight - 4) + "\">";
      AppendEscaped(out, glyph);
      out += "</text>\n";
    }
  }
  svg += "<g font-family=\"'DejaVu Sans Mono', Consolas, 'Courier New', monospace\" font-size=\"14\">\n";
  // The map walks its colours in ascending order, which keeps the output stable between runs; its
  // keys were masked to 0..15, so they index the palette directly.
  for (const auto& [colour, elements] : glyphsOf) {
    svg += "<g fill=\"" + std::string(kPalette[colour]) + "\">\n" + elements + "</g>\n";
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace keldoran::testing
