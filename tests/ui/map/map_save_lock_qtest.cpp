// A map saved from the desktop program while another program holds its file: the save waits,
// then fails with the reason, and the file is left as the other program has it.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "common/file_lock.h"
#include "common/settings.h"
#include "map/map_image.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "support/frame_fixture.h"

using namespace orva;

// Saves one document to the same path twice, first while the test itself holds a FileLock on it,
// then after letting go. The refused save must put up one message and leave the bytes alone. The
// second must succeed, which ties the refusal to the lock.
class MapSaveLockTest : public QObject {
    Q_OBJECT
private slots:
    void aLockedFileIsNotOverwritten() {
        qputenv("ORVA_LOCK_WAIT_MS", "100");
        orva::testing::FrameFixture fx(
            [](shell::DocumentManager& m) { mapwin::RegisterMapDocuments(m); });
        QVERIFY(fx.valid());
        shell::AppFrame& frame = fx.frame();
        auto content = std::make_unique<mapwin::MapDocument>(map::MapImage::Create(40, 30));
        shell::DocumentRecord* doc =
            frame.documents().NewDocument(shell::kDocTypeMap, std::move(content));
        QVERIFY(doc);

        const QString path = fx.path("held.o3m");
        {
            // In its own scope, so the bytes are flushed and the file closed before the lock is
            // taken.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the other program's bytes");
        }
        std::string error;
        auto held = common::FileLock::Acquire(path.toStdString(), &error);
        // Without a lock really held, the refusal below would prove nothing.
        QVERIFY(held && held->HoldsFile());
        QVERIFY(!frame.documents().SaveDocumentTo(doc, path, 1));
        QCOMPARE(fx.asked.size(), 1);
        QVERIFY2(fx.asked[0].second.contains("is being changed by another program"),
                 qPrintable(fx.asked[0].second));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("the other program's bytes"));
        // Closed so that the test's own handle is not open during the second save.
        f.close();

        held.reset();
        QVERIFY(frame.documents().SaveDocumentTo(doc, path, 1));
        // The text written first is 25 bytes long, so a size over 100 shows that the save replaced
        // it.
        QVERIFY(QFileInfo(path).size() > 100);
    }
};

QTEST_MAIN(MapSaveLockTest)
#include "map_save_lock_qtest.moc"
