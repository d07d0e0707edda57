// A screenshot of a typical session for the manual: a world map with rulers and its palette
// pane, a data window of stations beside it and the Plot Contours dialog over them. Run by hand
// under xvfb-run with the folder to write into, e.g.
//   xvfb-run -a -s "-screen 0 1600x1000x24" session_screenshots docs/help/images
// Not a test: it only draws. With ORVA_SESSION_PARTS set it also writes each window, the
// dialog's tabs and the bars at full size (part_*.png) for a closer look.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "common/settings.h"
#include "ui/data/data_document_type.h"
#include "projection/projection.h"
#include "ui/plot/contour_dialog.h"
#include "ui/plot/plot_commands.h"
#include "map/line_style.h"
#include "map/map_image.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "support/modal_driver.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"

using namespace orva;
using orva::data::ui::testing::ModalDriver;

namespace {

void Settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

void Type(QWidget* d, int id, const QString& text) {
    if (auto* e = shell::FindControl<QLineEdit>(d, id)) {
        e->setText(text);
        e->setModified(true);
        emit e->editingFinished();
    }
}

void Choose(QWidget* d, int id, const QString& text) {
    if (auto* c = shell::FindControl<QComboBox>(d, id)) {
        c->setCurrentIndex(c->findText(text));
        emit c->activated(c->currentIndex());
    }
}

// Stations every 10 degrees from 50 S to 50 N; TEMP falls from the equator to the poles.
QByteArray Stations() {
    QByteArray csv = "NAME,LATITUDE,LONGITUDE,TEMP\r\n";
    for (int lat = -50; lat <= 50; lat += 10)
        for (int lon = -170; lon <= 170; lon += 10)
            csv += QStringLiteral("s%1_%2,%1,%2,%3\r\n")
                       .arg(lat)
                       .arg(lon)
                       .arg(30 - std::abs(lat) * 0.5 + (lon % 40) * 0.05, 0, 'f', 1)
                       .toUtf8();
    return csv;
}

int Fail(int step) {
    qWarning("session_screenshots: step %d failed", step);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir dir;
    qputenv("ORVA_INI", dir.filePath("ORVA.INI").toUtf8());
    common::SelectSettingsFile();
    shell::SetMessageDialogHook([](int, const QString& text) {
        qWarning("message: %s", qPrintable(text));
        return shell::kIdOk;
    });

    shell::AppFrame frame;
    mapwin::RegisterMapDocuments(frame.documents());
    frame.documents().registerType(std::make_unique<data::ui::DataDocumentType>());
    geo::ui::RegisterPlotCommands(frame.documents());
    frame.setGeometry(0, 0, 1600, 1000);
    frame.show();
    Settle();

    // The stations, opened through the Delimited Text dialog.
    const QString csv = dir.filePath("stations.csv");
    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly)) return Fail(1);
        f.write(Stations());
    }
    {
        ModalDriver driver;
        driver.then("7343", [](QDialog& d) {
            if (auto* infer = d.findChild<QCheckBox*>("inferTypes")) infer->setChecked(true);
            ModalDriver::Click(d, 1);
        });
        if (!frame.documents().OpenDocumentFile(csv, false)) return Fail(2);
    }

    // A world map, half a degree a pixel, with rulers in pixels and the palette pane.
    auto image = map::MapImage::Create(719, 300);
    image->Palette().SetRgb(0, "Background", 255, 255, 255);
    image->Palette().SetRgb(1, "Ocean Blue", 40, 90, 200);
    image->Palette().SetRgb(2, "Red", 220, 0, 0);
    image->Palette().SetRgb(3, "Light Yellow", 255, 250, 190);
    auto p = geo::ProjectionCreate(
        geo::MakeProjectionParams(geo::PROJ_EQUIRECTANGULAR, 719, 300, 0, 75, -75, 0));
    if (!p || !image->AttachProjection(*p)) return Fail(3);
    if (!frame.documents().NewDocument(shell::kDocTypeMap,
                                       std::make_unique<mapwin::MapDocument>(std::move(image))))
        return Fail(4);
    mapwin::MapWindow* map = mapwin::MapWorkspaceOf(frame.documents())->ActiveWindow();
    if (!map) return Fail(5);
    frame.routeCommand(cmd::kRulerPixels);
    frame.routeCommand(cmd::kPaletteRight);
    Settle();

    // Side by side: the map on the left, the data beside it.
    auto* area = frame.findChild<QMdiArea*>();
    const QList<QMdiSubWindow*> subs = area->subWindowList();
    const QSize room = area->viewport()->size();
    for (QMdiSubWindow* sub : subs) {
        const bool isMap = sub->isAncestorOf(map);
        sub->showNormal();
        if (isMap) sub->setGeometry(0, 0, room.width() * 62 / 100, room.height());
        else sub->setGeometry(room.width() * 62 / 100, 0, room.width() * 38 / 100, room.height());
    }
    map->Activate();
    Settle();

    // Solid lines, whatever a fresh ORVA.INI holds.
    mapwin::MapWorkspaceOf(frame.documents())
        ->Styles()
        .SetLine(map::LineStyle::kSlotPaintTool, map::LineStyle::kSolid1);
    // Plot Contours of TEMP, the levels 10 to 30 by 5.
    frame.routeCommand(cmd::kPlotContours);
    geo::ui::ContourDialog* d = geo::ui::ContourDialog::Current(*mapwin::MapWorkspaceOf(frame.documents()));
    if (!d) return Fail(6);
    Choose(d, 1025, QStringLiteral("stations.csv"));
    Choose(d, 1026, QStringLiteral("TEMP"));
    Type(d, 1042, "10");
    Type(d, 1043, "10");
    Type(d, 1049, "25");
    Type(d, 1011, "10");
    Type(d, 1012, "30");
    Type(d, 1013, "5");
    if (auto* b = shell::FindControl<QPushButton>(d, 1016)) b->click();
    if (!d->plot()) return Fail(7);
    {  // a picture without contours is no picture of a session
        const map::MapImage& im = map->Document().Image();
        int inked = 0;
        for (int y = 0; y < im.Height(); ++y)
            for (int x = 0; x < im.Width(); ++x) inked += im.Pixel(x, y) != 0;
        if (inked == 0) return Fail(8);
    }
    d->move(frame.x() + 500, frame.y() + 420);
    Settle();

    QDir().mkpath(out);
    QApplication::primaryScreen()->grabWindow(0).save(QDir(out).filePath("session.png"));
    if (qEnvironmentVariableIsSet("ORVA_SESSION_PARTS")) {  // each part at full size
        frame.grab().save(QDir(out).filePath("part_frame.png"));
        for (QMdiSubWindow* sub : subs)
            sub->grab().save(QDir(out).filePath(
                QStringLiteral("part_%1.png").arg(sub->windowTitle().remove('<').remove('>'))));
        if (auto* tabs = d->findChild<QTabWidget*>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                Settle();
                d->grab().save(QDir(out).filePath(QStringLiteral("part_contours_%1.png").arg(i)));
            }
            tabs->setCurrentIndex(0);
        }
        frame.grab(QRect(0, 0, frame.width(), 90)).save(QDir(out).filePath("part_bars.png"));
        frame.grab(QRect(0, frame.height() - 30, frame.width(), 30))
            .save(QDir(out).filePath("part_status.png"));
    }
    d->close();
    return 0;
}
