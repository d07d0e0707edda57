// Save As GeoTIFF from a map window: through the Save As dialog's third choice, the map's
// pixels, colour table, names and georeference go into the file (read back through GDAL);
// Save As BMP and PNG (the fourth choice) leave a world file and a .prj beside the picture.
#include <QFile>
#include <QImage>
#include <QtTest>

#include <cpl_string.h>
#include <gdal.h>

#include "exchange/map_georeference.h"
#include "map/map_image.h"
#include "projection/projection.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "support/frame_fixture.h"

using namespace orva;

namespace {

// A map of Sea with a Land line on row `row` from column `from` to `to` (not included) under the
// projection, open in the frame; null when the projection is refused.
shell::DocumentRecord* SeaAndLandMap(shell::AppFrame& frame, const geo::ProjectionParams& params, int row, int from,
                                     int to, std::optional<geo::MapProjection>& projection) {
    auto image = map::MapImage::Create(params.width, params.height);
    image->Palette().SetRgb(0, "Sea", 10, 20, 200);
    image->Palette().SetRgb(1, "Land", 30, 180, 40);
    for (int x = from; x < to; ++x) image->Image().scanLine(row)[x] = 1;
    projection = geo::ProjectionCreate(params);
    if (!projection || !image->AttachProjection(*projection)) return nullptr;
    return frame.documents().NewDocument(shell::kDocTypeMap, std::make_unique<mapwin::MapDocument>(std::move(image)));
}

}  // namespace

class MapGeoTiffTest : public QObject {
    Q_OBJECT
private slots:
    void saveAsGeoTiffCarriesColoursNamesAndPlace() {
        orva::testing::FrameFixture fx([](shell::DocumentManager& m) { mapwin::RegisterMapDocuments(m); });
        QVERIFY(fx.valid());
        shell::AppFrame& frame = fx.frame();
        std::optional<geo::MapProjection> p;
        shell::DocumentRecord* doc =
            SeaAndLandMap(frame, geo::MakeProjectionParams(geo::PROJ_MERCATOR, 120, 80, 15, 60, -40, 10), 20, 10, 50, p);
        QVERIFY(doc);
        const QString tif = fx.path("map.tif");
        shell::SetFileDialogHook([&](bool save, shell::FileDialogRequest& r) -> std::optional<QString> {
            if (!save) return std::nullopt;
            r.filterIndex = mapwin::kFormatGeoTiff;
            return tif;
        });
        QVERIFY(frame.routeCommand(cmd::kFileSaveAs));
        shell::SetFileDialogHook({});
        QVERIFY(QFile::exists(tif));
        QCOMPARE(doc->formatIndex(), mapwin::kFormatGeoTiff);

        GDALAllRegister();
        GDALDatasetH ds = GDALOpen(tif.toUtf8().constData(), GA_ReadOnly);
        QVERIFY(ds);
        QCOMPARE(GDALGetRasterXSize(ds), 120);
        GDALRasterBandH band = GDALGetRasterBand(ds, 1);
        const GDALColorEntry* land = GDALGetColorEntry(GDALGetRasterColorTable(band), 1);
        QCOMPARE(int(land->c1), 30);
        QCOMPARE(int(land->c2), 180);
        QCOMPARE(QString(CSLGetField(GDALGetRasterCategoryNames(band), 0)), QString("Sea"));
        unsigned char row[120];
        QCOMPARE(GDALRasterIO(band, GF_Read, 0, 20, 120, 1, row, 120, 1, GDT_Byte, 0, 0), CE_None);
        QCOMPARE(int(row[10]), 1);
        QCOMPARE(int(row[50]), 0);
        double t[6];
        QCOMPARE(GDALGetGeoTransform(ds, t), CE_None);
        const auto g = exchange::GeoreferenceOf(*p);
        for (int i = 0; i < 6; ++i) QCOMPARE(t[i], g->geotransform[size_t(i)]);
        QVERIFY(QString(GDALGetProjectionRef(ds)).contains("Mercator"));
        GDALClose(ds);

        // BMP: the world file names the centre of the top-left pixel.
        const QString bmp = fx.path("map.bmp");
        QVERIFY(frame.documents().SaveDocumentTo(doc, bmp, 2));
        QFile world(fx.path("map.bpw"));
        QVERIFY(world.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = world.readAll().split('\n');
        QVERIFY(lines.size() >= 6);
        QCOMPARE(lines[0].toDouble(), g->geotransform[1]);
        QCOMPARE(lines[3].toDouble(), g->geotransform[5]);
        QVERIFY(qAbs(lines[4].toDouble() - (g->geotransform[0] + g->geotransform[1] / 2)) < 1e-6);
        QVERIFY(QFile::exists(fx.path("map.prj")));
    }

    // PNG through the Save As dialog's fourth choice, the extension added from the filter: the
    // colours shown, and the world file and .prj that orva-batch convert writes.
    void saveAsPngCarriesColoursAndPlace() {
        orva::testing::FrameFixture fx([](shell::DocumentManager& m) { mapwin::RegisterMapDocuments(m); });
        QVERIFY(fx.valid());
        shell::AppFrame& frame = fx.frame();
        std::optional<geo::MapProjection> p;
        shell::DocumentRecord* doc = SeaAndLandMap(
            frame, geo::MakeProjectionParams(geo::PROJ_LAMBERT, 90, 60, -60, -15, -60, -20, -50), 12, 5, 40, p);
        QVERIFY(doc);
        shell::SetFileDialogHook([&](bool save, shell::FileDialogRequest& r) -> std::optional<QString> {
            if (!save) return std::nullopt;
            r.filterIndex = mapwin::kFormatPng;
            return fx.path("south");
        });
        QVERIFY(frame.routeCommand(cmd::kFileSaveAs));
        shell::SetFileDialogHook({});
        const QString png = fx.path("south.PNG");
        QImage picture(png);
        QVERIFY2(!picture.isNull(), qPrintable(png));
        QCOMPARE(picture.size(), QSize(90, 60));
        QCOMPARE(picture.pixel(5, 12), qRgb(30, 180, 40));
        QCOMPARE(picture.pixel(40, 12), qRgb(10, 20, 200));
        QCOMPARE(doc->formatIndex(), mapwin::kFormatPng);

        QFile world(fx.path("south.PGW"));
        QVERIFY(world.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = world.readAll().split('\n');
        QVERIFY(lines.size() >= 6);
        const auto g = exchange::GeoreferenceOf(*p);
        QVERIFY(g);
        QCOMPARE(lines[0].toDouble(), g->geotransform[1]);
        QCOMPARE(lines[3].toDouble(), g->geotransform[5]);
        QVERIFY(qAbs(lines[4].toDouble() - (g->geotransform[0] + g->geotransform[1] / 2)) < 1e-6);
        QVERIFY(qAbs(lines[5].toDouble() - (g->geotransform[3] + g->geotransform[5] / 2)) < 1e-6);
        QFile prj(fx.path("south.prj"));
        QVERIFY(prj.open(QIODevice::ReadOnly));
        QVERIFY(prj.readAll().contains("+proj=pconic"));
    }
};

QTEST_MAIN(MapGeoTiffTest)
#include "map_geotiff_qtest.moc"
