// Point layers through File Open as data documents, and back through Save As: the fields
// LATITUDE and LONGITUDE from the geometry, then the attributes with their types; a layer
// that holds no points is refused with the reason; the table saves as a GeoPackage point layer.
#include <QFile>
#include <QtTest>

#include "data/data_table.h"
#include "exchange/point_layer.h"
#include "ui/data/data_document.h"
#include "ui/data/data_document_type.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "support/data_frame.h"
#include "support/frame_fixture.h"

using namespace orva;
using orva::data::ui::DataDocumentType;

// Runs GeoJSON text through the document manager of a real frame and checks what comes out. Each
// test builds its own FrameFixture with DataDocumentType registered, writes its input with write()
// and passes the returned path to OpenDocumentFile. The first then saves the document and reads
// the new file with ReadPointLayer, so the result is judged from disk and not from the open table.
// The second expects a null document and a message.
class PointLayerDocumentTest : public QObject {
    Q_OBJECT
    QString write(orva::testing::FrameFixture& fx, const QString& name, const QByteArray& text) {
        // The local QFile closes on return, which flushes the text, so the file is complete before
        // the caller opens it.
        QFile f(fx.path(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    }

private slots:
    void aPointLayerOpensAsDataAndSavesBack() {
        orva::testing::FrameFixture fx(
            [](shell::DocumentManager& m) { m.registerType(std::make_unique<DataDocumentType>()); });
        QVERIFY(fx.valid());
        shell::DocumentManager& docs = fx.frame().documents();
        const QString json = write(fx, "towns.geojson", orva::testing::kTwoTownsGeoJson);
        QString message;
        shell::DocumentRecord* doc = docs.OpenDocumentFile(json, false, &message);
        QVERIFY2(doc, qPrintable(message));
        data::DataTable* t = doc->contentAs<data::ui::DataDocument>()->table();
        QVERIFY(t);
        QCOMPARE(t->recordCount(), 2);
        // Two coordinate fields and two attributes: indexes 0 and 1 come from the geometry, and
        // pop is last at 3.
        QCOMPARE(t->fieldCount(), 4);
        QCOMPARE(QString::fromStdString(t->fields()[0].name), QString("LATITUDE"));
        QCOMPARE(QString::fromStdString(t->fields()[3].name), QString("pop"));
        QCOMPARE(t->fieldType(3), int(data::kLong));
        double v = 0;
        QVERIFY(t->getNumber(1, 1, v));
        QCOMPARE(v, -70.25);
        // A missing number still makes getNumber return true; only the value kUndefined marks it.
        QVERIFY(t->getNumber(1, 3, v));
        QCOMPARE(v, data::kUndefined);
        QVERIFY(fx.asked.isEmpty());
        // Save goes through Save As: the layer is not rewritten in place.
        QCOMPARE(doc->formatIndex(), 0);

        const QString gpkg = fx.path("towns.gpkg");
        QVERIFY(docs.SaveDocumentTo(doc, gpkg, data::ui::kFormatGeoPackage));
        data::ui::DataDocument* content = doc->contentAs<data::ui::DataDocument>();
        QVERIFY(content);
        exchange::PointLayerReadReport report;
        std::string why;
        auto back = exchange::ReadPointLayer(gpkg.toStdString(), "", report, why);
        QVERIFY2(back, why.c_str());
        QCOMPARE(back->recordCount(), 2);
        // QCOMPARE on doubles allows a relative difference of about 1e-12, so a latitude cut to
        // single precision would fail here.
        QVERIFY(back->getNumber(0, 0, v));
        QCOMPARE(v, 41.9);
    }

    void aLayerWithoutPointsIsRefusedWithTheReason() {
        orva::testing::FrameFixture fx(
            [](shell::DocumentManager& m) { m.registerType(std::make_unique<DataDocumentType>()); });
        QVERIFY(fx.valid());
        // The features are well formed but hold a LineString, so the geometry kind is what gets
        // refused.
        const QString json = write(fx, "roads.geojson",
                                   "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\","
                                   "\"properties\":{},\"geometry\":{\"type\":\"LineString\","
                                   "\"coordinates\":[[0,0],[1,1]]}}]}");
        QString message;
        QVERIFY(!fx.frame().documents().OpenDocumentFile(json, false, &message));
        QVERIFY2(message.contains("not points"), qPrintable(message));
    }
};

// Q_OBJECT is used in a .cpp file, so the moc output has to be included after the class.
QTEST_MAIN(PointLayerDocumentTest)
#include "point_layer_document_test.moc"
