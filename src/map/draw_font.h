#pragma once
// The font of orva-batch draw's "font FAMILY SIZE [bold] [italic|oblique] [weight N] [style
// NAME]": SIZE in pixels ("12") or in points at 96 dots an inch, the screen's usual ("10.5pt"),
// which the map gets at that size whatever the resolution it is drawn at; NAME the face as the
// font dialog names it ("Book", "Bold Oblique"). It is made in one place, so that a font the
// map window's text tool used is written in those words only when they make the same font.

#include <optional>
#include <string>
#include <vector>

#include <QFont>

namespace orva::map {

struct DrawFontSize {
    double value = 0;
    bool points = false;  // else pixels
};

// The size word ("12" or "10.5pt"); nullopt when it is neither (pixels are 1 to 1000, points
// above 0 and up to 1000).
std::optional<DrawFontSize> DrawFont_Size(const std::string& word);

struct DrawFontStyle {
    QFont::Style slant = QFont::StyleNormal;
    int weight = 400;       // 1 to 1000; "bold" is 700
    std::string styleName;  // empty: none
};

// The font for a picture of dpi dots an inch (its logical resolution).
QFont DrawFont_Make(const std::string& family, DrawFontSize size, const DrawFontStyle& style,
                    int dpi);

// The words after "font" that make font again on a picture of dpi dots an inch; nullopt when
// they cannot (another weight, a style name, underlining, stretching…).
std::optional<std::vector<std::string>> DrawFont_Words(const QFont& font, int dpi);

}  // namespace orva::map
