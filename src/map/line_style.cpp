/*
 * Turns line style ids into pen styles and widths through a table indexed by id, and looks up and
 * checks the description texts under the same ids.
 */
#include "map/line_style.h"

#include "resources/strings.h"

namespace orva::map {
namespace {

struct StyleRow {
    Qt::PenStyle style;
    int width;
};

constexpr StyleRow kStyles[LineStyle::kCount] = {
    {Qt::NoPen, 0},         {Qt::SolidLine, 1},   {Qt::SolidLine, 2},
    {Qt::SolidLine, 3},     {Qt::SolidLine, 4},   {Qt::SolidLine, 5},
    {Qt::DotLine, 1},       {Qt::DashLine, 1},    {Qt::DashDotLine, 1},
    {Qt::DashDotDotLine, 1},
};

}  // namespace

bool LineStyle::ToPen(int style, PenDesc& pen) {
    if (!IsStyle(style)) return false;
    const StyleRow& row = kStyles[style - kFirst];
    pen.style = row.style;
    pen.width = row.width;
    pen.colour = 0;
    return true;
}

const char* LineStyle::Description(int style) { return IsStyle(style) ? res::String(style) : ""; }

bool LineStyle::LoadDescriptions() {
    for (int id = kFirst; id <= kLast; ++id)
        if (!*res::String(id)) return false;
    return true;
}

}  // namespace orva::map
