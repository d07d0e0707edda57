/*
 * Turns size words into fonts and fonts back into words. Writing words is a round trip: the font's
 * size becomes a word, that word goes through the same parser a reader would use, a second font is
 * built from the result, and the words are given out only if both fonts compare equal. Nothing is
 * shared between calls, so the dpi passed in must be the same in both directions.
 */
#include "map/draw_font.h"

#include <charconv>

#include "common/digits17.h"

namespace orva::map {

namespace {

// The resolution the points of the size word are counted at.
constexpr double kPointDpi = 96;

}  // namespace

std::optional<DrawFontSize> DrawFont_Size(const std::string& word) {
    DrawFontSize size;
    std::string_view digits = word;
    // A bare "pt" is too short to count as points, so it falls through to the pixel parse and
    // fails there.
    if (digits.size() > 2 && digits.substr(digits.size() - 2) == "pt") {
        size.points = true;
        digits.remove_suffix(2);
    }
    const char* end = digits.data() + digits.size();
    if (size.points) {
        auto [p, ec] = std::from_chars(digits.data(), end, size.value);
        // The whole word must be consumed, and the negated range test also turns away NaN, which
        // from_chars accepts.
        if (ec != std::errc() || p != end || !(size.value > 0 && size.value <= 1000))
            return std::nullopt;
        return size;
    }
    int pixels = 0;
    // Pixels are whole numbers: "10.5" without "pt" stops at the dot and is refused.
    auto [p, ec] = std::from_chars(digits.data(), end, pixels);
    if (ec != std::errc() || p != end || pixels < 1 || pixels > 1000) return std::nullopt;
    size.value = pixels;
    return size;
}

QFont DrawFont_Make(const std::string& family, DrawFontSize size, const DrawFontStyle& style,
                    int dpi) {
    QFont font(QString::fromStdString(family));
    // Qt scales points by the picture's resolution, so this cancels it: "12pt" at 192 dpi is set
    // as 6 points. A dpi of zero or less leaves the points unchanged.
    if (size.points)
        font.setPointSizeF(size.value * kPointDpi / (dpi > 0 ? dpi : kPointDpi));
    else
        font.setPixelSize(int(size.value));
    if (style.weight != QFont::Normal) font.setWeight(QFont::Weight(style.weight));
    if (style.slant != QFont::StyleNormal) font.setStyle(style.slant);
    if (!style.styleName.empty()) font.setStyleName(QString::fromStdString(style.styleName));
    return font;
}

std::optional<std::vector<std::string>> DrawFont_Words(const QFont& font, int dpi) {
    std::string sizeWord;
    // Qt answers -1 here for a font sized in points.
    if (font.pixelSize() > 0) {
        sizeWord = std::to_string(font.pixelSize());
    } else {
        // The pixels the font has on the picture, as points at the resolution of the words.
        const double points = font.pointSizeF() * (dpi > 0 ? dpi : kPointDpi) / kPointDpi;
        char text[common::kDigits17Room];
        sizeWord = std::string(text, common::WriteDigits17(text, points)) + "pt";
    }
    const std::optional<DrawFontSize> size = DrawFont_Size(sizeWord);
    if (!size) return std::nullopt;
    const std::string family = font.family().toStdString();
    DrawFontStyle style;
    style.slant = font.style();
    style.weight = font.weight();
    style.styleName = font.styleName().toStdString();
    if (style.weight < 1 || style.weight > 1000) return std::nullopt;
    // Anything else the font asks for (underlining, stretching, spacing) is not in the words:
    // they would make another font.
    QFont made = DrawFont_Make(family, *size, style, dpi);
    // Takes the size straight from the original, so rounding in the conversion to 96 dpi and back
    // can't fail the comparison.
    if (font.pixelSize() > 0)
        made.setPixelSize(font.pixelSize());
    else
        made.setPointSizeF(font.pointSizeF());
    // The strategy has no word, so it is copied and a difference in it doesn't count.
    made.setStyleStrategy(font.styleStrategy());
    if (!(made == font)) return std::nullopt;
    std::vector<std::string> words{family, sizeWord};
    // Normal weight gets no word; 700 gives "bold", 600 gives "weight" "600".
    if (style.weight == QFont::Bold) {
        words.push_back("bold");
    } else if (style.weight != QFont::Normal) {
        words.push_back("weight");
        words.push_back(std::to_string(style.weight));
    }
    if (style.slant == QFont::StyleItalic) words.push_back("italic");
    if (style.slant == QFont::StyleOblique) words.push_back("oblique");
    if (!style.styleName.empty()) {
        words.push_back("style");
        words.push_back(style.styleName);
    }
    return words;
}

}  // namespace orva::map
