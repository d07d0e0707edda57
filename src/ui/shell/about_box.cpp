/*
 * Shows a modal box of labels over an embossed line drawing. The label texts come from a fixed
 * table of version values and from string resources, and the drawing from a list of points in its
 * own 200 by 200 units. At paint time the points are scaled to the current window size and drawn
 * once into a mask, which is then laid down three times in different palette colours, a pixel
 * apart.
 */
#include "ui/shell/about_box.h"

#include <QBitmap>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "resources/strings.h"
#include "ui/shell/dialog_ids.h"

namespace orva::shell {
namespace {

QString Text(int id) {
    return QString::fromUtf8(res::String(id));
}

QLabel* Label(QWidget* parent, const QString& role, int id, const QString& text) {
    auto* label = new QLabel(text, parent);
    NameControl(label, role, id);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The lookup is case-sensitive and matches the whole name, so "productname" would get the fallback
// text. The table is built on the first call and kept.
QString VersionValue(const QString& name) {
    // The program's version resource.
    static const std::map<QString, QString> values = {
        {"ProductName", "ORVA"},
        {"FileDescription", "ORVA prepares maps and plots geographic data on them"},
        {"FileVersion", ORVA_VERSION},
        {"LegalCopyright", QString::fromUtf8("Copyright \u00A9 2026 the ORVA developers. "
                                             "Distributed with its source code.")},
    };
    auto it = values.find(name);
    return it != values.end() ? it->second : Text(730002);  // "<unknown>"
}

// A negative x marks the start of a polyline, so such a start needs an x above 0: minus zero is
// zero and would be read as a line. The list is built once, and the returned reference stays valid
// while the program runs.
const std::vector<QPoint>& AboutDrawing() {
    // A globe with its graticule and a coastline, in a 200 by 200 box.
    static const std::vector<QPoint> points = [] {
        std::vector<QPoint> p = {{10, 10}, {190, 190}};
        // Parallels.
        for (int y : {55, 100, 145}) {
            // The half width keeps the ends on a circle of radius 90 around (100, 100). At y = 55
            // it is the root of 90² - 45², about 78, giving a line from x = 22 to x = 178; at y =
            // 100 it is the full 90.
            int half = y == 100 ? 90 : 78;
            p.push_back({-(100 - half), y});
            p.push_back({100 + half, y});
        }
        // The central meridian and two others, as polylines.
        p.push_back({-100, 10});
        p.push_back({100, 190});
        // Each side meridian is half a sine wave of eight segments, from the top of the globe to
        // the bottom. Halfway, at i = 4, t is 0.5 and the sine is 1, so the two curves pass
        // through (55, 100) and (145, 100).
        for (int dx : {-45, 45}) {
            p.push_back({-100, 10});
            for (int i = 1; i <= 8; ++i) {
                double t = i / 8.0;
                double y = 10 + 180 * t;
                double s = std::sin(3.14159265358979 * t);
                p.push_back({static_cast<int>(100 + dx * s), static_cast<int>(y)});
            }
        }
        // A coastline.
        const QPoint coast[] = {{40, 70}, {58, 62}, {72, 70}, {88, 64}, {104, 80}, {98, 98},
                                {112, 112}, {104, 132}, {86, 140}, {74, 126}, {60, 124}, {50, 104},
                                {40, 92}, {40, 70}};
        // The first vertex is negated to lift the pen there; the last vertex repeats it, which
        // closes the outline.
        p.push_back({-coast[0].x(), coast[0].y()});
        for (size_t i = 1; i < std::size(coast); ++i) p.push_back(coast[i]);
        return p;
    }();
    return points;
}

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
    NameControl(this, QStringLiteral("AboutDialog"), 7300);
    const QString product = VersionValue("ProductName");
    setWindowTitle(Text(7300).replace("%s", product));
    auto* icon = new QLabel(this);
    NameControl(icon, QStringLiteral("iconLabel"), 7400);
    icon->setPixmap(QIcon(":/icons/7400.svg").pixmap(48, 48));
    auto* name = Label(this, QStringLiteral("productLabel"), 256, product);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    name->setFont(big);
    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(Label(this, QStringLiteral("descriptionLabel"), 257, VersionValue("FileDescription")));
    texts->addWidget(Label(this, QStringLiteral("versionLabel"), 258, Text(730001).replace("%s", VersionValue("FileVersion"))));
    texts->addWidget(Label(this, QStringLiteral("copyrightLabel"), 259, VersionValue("LegalCopyright")));
    texts->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    NameControl(ok, QStringLiteral("okButton"), 1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->addLayout(top, 1);
    layout->addWidget(ok, 0, Qt::AlignRight);
    setMinimumSize(420, 260);
}

void AboutDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    const std::vector<QPoint>& pts = AboutDrawing();
    // The first two points are needed for the ellipse and the starting bounds.
    if (pts.size() < 2) return;
    // The drawing, scaled isotropically into the client area less 10 pixels each side.
    const QRect area = rect().adjusted(10, 10, -10, -10);
    QRect bounds(pts[0], pts[1]);
    // Pen moves count at their real place, hence the absolute x; with the raw -100 the bounds
    // would stretch far to the left and the drawing would shrink.
    for (const QPoint& q : pts) bounds |= QRect(QPoint(std::abs(q.x()), q.y()), QSize(1, 1));
    // The smaller ratio makes the drawing fit both ways. A 420 by 260 window leaves 400 by 240,
    // and bounds of 181 by 181 give min(2.21, 1.33), so the height decides.
    const double scale = std::min(area.width() / double(bounds.width()), area.height() / double(bounds.height()));
    const QPointF origin(area.center().x() - bounds.center().x() * scale,
                         area.center().y() - bounds.center().y() * scale);
    auto map = [&](QPoint q) { return origin + QPointF(q) * scale; };
    // Just the alpha of this image matters later; the black is replaced by each tint.
    QImage mask(size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        m.setPen(QPen(Qt::black, 1.0));
        // Four copies, each a pixel lower than the last, thicken the strokes downwards.
        for (int dy = 0; dy < 4; ++dy) {
            m.save();
            m.translate(0, dy);
            m.drawEllipse(QRectF(map(pts[0]), map(pts[1])));
            QPointF pen = map(pts[0]);
            for (size_t i = 2; i < pts.size(); ++i) {
                if (pts[i].x() < 0) {
                    pen = map(QPoint(-pts[i].x(), pts[i].y()));
                } else {
                    const QPointF to = map(pts[i]);
                    m.drawLine(pen, to);
                    pen = to;
                }
            }
            m.restore();
        }
    }
    // SourceIn keeps the alpha of the mask and takes the colour from the fill. The image copy
    // detaches when it is painted on, so the mask can be used again for the next tint.
    auto tinted = [&](const QColor& c) {
        QImage img = mask;
        QPainter t(&img);
        t.setCompositionMode(QPainter::CompositionMode_SourceIn);
        t.fillRect(img.rect(), c);
        return img;
    };
    // Highlight one pixel down, shadow one pixel up, the face in place: an embossed line.
    p.drawImage(QPoint(0, 1), tinted(palette().color(QPalette::Light)));
    p.drawImage(QPoint(0, -1), tinted(palette().color(QPalette::Dark)));
    // This goes last, over the other two. It has the button colour the background was filled with,
    // so the line itself blends in and its light and dark edges remain.
    p.drawImage(QPoint(0, 0), tinted(palette().color(QPalette::Button)));
}

void AboutBox(QWidget* owner) {
    AboutDialog dialog(owner);
    dialog.exec();
}

}  // namespace orva::shell
