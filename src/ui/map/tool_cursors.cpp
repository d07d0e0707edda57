#include "ui/map/tool_cursors.h"

#include <map>

#include <QFile>
#include <QPixmap>
#include <QRegularExpression>

// Resources of a static library are registered by name, outside any namespace.
static void InitToolCursorResources() {
    Q_INIT_RESOURCE(map_cursors);
}

namespace orva::mapwin {

namespace {

// The picture and the hot spot its XPM header names ("w h colours chars x y").
QCursor Load(int id) {
    InitToolCursorResources();
    const QString path = QStringLiteral(":/cursors/%1.xpm").arg(id);
    QFile file(path);
    QPixmap picture(path, "XPM");
    if (picture.isNull() || !file.open(QIODevice::ReadOnly)) return QCursor(Qt::ArrowCursor);
    const auto m = QRegularExpression(R"re("\d+ \d+ \d+ \d+ (\d+) (\d+)")re")
                       .match(QString::fromLatin1(file.readAll()));
    const int x = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int y = m.hasMatch() ? m.captured(2).toInt() : 0;
    return QCursor(picture, x, y);
}

}  // namespace

const QCursor& ToolCursor(int id) {
    static std::map<int, QCursor> cursors;
    static const QCursor arrow(Qt::ArrowCursor);
    if (id < kCursorPen || id > kCursorBrush) return arrow;
    auto it = cursors.find(id);
    if (it == cursors.end()) it = cursors.emplace(id, Load(id)).first;
    return it->second;
}

}  // namespace orva::mapwin
