// A large map opens on a worker thread while the progress dialog shows how far the reading
// is: the map arrives whole; Cancel in the dialog opens nothing.
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "common/settings.h"
#include "map/map_file.h"
#include "map/map_image.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "ui/shell/progress_dialog.h"

using namespace orva;

// Writes one big bitmap, then opens it twice: once left alone, once with Escape pressed in the
// progress dialog. The open is a blocking call, so a zero-interval QTimer started just before it
// does the watching or the key press from an event loop run inside that call. Both tests only read
// the shared bitmap, so neither depends on the other.
class MapOpenProgressTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        qputenv("ORVA_INI", dir_.filePath("ORVA.INI").toUtf8());
        common::SelectSettingsFile();
        // Pixels that no run-length coding shrinks, so the file is large.
        auto image = map::MapImage::Create(3001, 3001);
        QVERIFY(image);
        for (int y = 0; y < image->Height(); ++y) {
            uint8_t* row = image->Image().scanLine(y);
            // Neighbours in a row differ by 7 modulo 251, so no two are equal, and the largest
            // value, 250, fits a byte.
            for (int x = 0; x < image->Width(); ++x) row[x] = uint8_t((x * 7 + y * 13) % 251);
        }
        path_ = dir_.filePath("large.bmp");
        QVERIFY(map::MapFile_Write(*image, path_.toStdString(), map::kMapFileBmp));
        // A failure here makes QtTest skip both tests, so neither runs on a file under the
        // threshold.
        QVERIFY(QFileInfo(path_).size() >= mapwin::kProgressReadBytes);
    }

    void aLargeMapOpensWhileTheDialogShowsProgress() {
        shell::AppFrame frame;
        mapwin::RegisterMapDocuments(frame.documents());
        // Counts sightings, one per visible dialog per tick, so the number says only whether a
        // dialog was seen.
        int dialogs = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<shell::ProgressDialog*>(w) && w->isVisible()) ++dialogs;
        });
        watch.start(0);
        shell::DocumentRecord* doc = frame.documents().OpenDocumentFile(path_, false);
        watch.stop();
        QVERIFY(doc);
        QVERIFY(dialogs > 0);
        auto* map = doc->contentAs<mapwin::MapDocument>();
        QVERIFY(map);
        const map::MapImage& image = map->Image();
        QCOMPARE(image.Width(), 3001);
        QCOMPARE(image.Height(), 3001);
        // Corners, middle row and an odd column against the formula: (17, 1500) gives 19619 % 251
        // = 41.
        for (int y : {0, 1500, 3000})
            for (int x : {0, 17, 3000}) QCOMPARE(int(image.Pixel(x, y)), (x * 7 + y * 13) % 251);
    }

    void cancelOpensNothing() {
        shell::AppFrame frame;
        mapwin::RegisterMapDocuments(frame.documents());
        // Answers OK to a message dialog, so that one raised by the cancelled open cannot block
        // the test.
        shell::SetMessageDialogHook([](int, const QString&) { return shell::kIdOk; });
        bool pressed = false;
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<shell::ProgressDialog*>(w); p && p->isVisible()) {
                    QTest::keyClick(p, Qt::Key_Escape);  // Escape is Cancel
                    // Once true it stays true: a later tick that finds a dialog not cancelled
                    // cannot clear it.
                    pressed = pressed || p->canceled();
                }
        });
        press.start(0);
        shell::DocumentRecord* doc = frame.documents().OpenDocumentFile(path_, false);
        press.stop();
        shell::SetMessageDialogHook({});
        QVERIFY(pressed);
        QVERIFY(!doc);
        // A null result alone would not show a document left behind in the list.
        QVERIFY(frame.documents().Documents().empty());
    }

private:
    QTemporaryDir dir_;
    QString path_;
};

QTEST_MAIN(MapOpenProgressTest)
#include "map_open_progress_qtest.moc"
