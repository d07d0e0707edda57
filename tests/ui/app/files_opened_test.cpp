// Files are opened for what they are: a file whose name or first bytes say it is a map opens as
// a map or is refused with the map reader's reason, and a file of no text is refused as a table,
// each without the Delimited Text dialog ever coming up.

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include "map/map_file.h"
#include "map/map_image.h"
#include "support/command_walk.h"
#include "support/modal_driver.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/document_record.h"

using namespace orva;
using orva::data::ui::testing::ModalDriver;

class FilesOpenedTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FrameFixture> fx_;

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = fx_->path(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // The bytes of a sound 200 x 100 map file.
    QByteArray mapBytes() {
        auto map = map::MapImage::Create(200, 100);
        const QString path = fx_->path("made.o3m");
        if (!map || !map::MapFile_Write(*map, path.toStdString(), map::kMapFileO3m)) qFatal("no map");
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read the map");
        return f.readAll();
    }

private slots:
    void init() {
        fx_ = std::make_unique<testing::FrameFixture>(testing::RegisterAllKinds);
        QVERIFY(fx_->valid());
        fx_->frame(QSize(1000, 700));
    }
    void cleanup() { fx_.reset(); }

    // File > Open with the truncated map typed into the Open dialog: the map reader's reason,
    // no Delimited Text dialog and no document.
    void aTruncatedMapTypedIntoOpenIsRefusedAsAMap() {
        const QByteArray whole = mapBytes();
        const QString path = write("stations.o3m", whole.left(whole.size() / 2));
        bool textDialog = false;
        ModalDriver driver;
        driver.then("OpenFileDialog", [&](QDialog& d) {
            auto* name = d.findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            QTest::keyClicks(name, path);
            QTest::keyClick(name, Qt::Key_Return);
        });
        driver.then("7343", [&](QDialog& d) {
            textDialog = true;
            ModalDriver::Click(d, 2);
        });
        fx_->frame().routeCommand(cmd::kFileOpen);
        QVERIFY(!textDialog);
        QVERIFY(fx_->docs().Documents().empty());
        QCOMPARE(fx_->asked.size(), 1);
        QCOMPARE(fx_->asked[0].second,
                 QString("Cannot open stations.o3m as a map: it is cut short: it holds %1 bytes where "
                         "its header promises %2.")
                     .arg(whole.size() / 2)
                     .arg(whole.size()));
    }

    // What each file opens as, or the message that refuses it.
    void eachFileOpensForWhatItIs() {
        const QByteArray map = mapBytes();
        QByteArray random(3000, '\0');
        for (int i = 0; i < random.size(); ++i) random[i] = char((i * 37 + 11) & 0xFF);
        const QByteArray withNul("NAME,DEPTH\r\nA,1\r\nB,\0\r\n", 22);
        struct Case {
            QString name;
            QByteArray bytes;
            int type;         // the document opened, 0 for none
            QString message;  // the refusal
        } cases[] = {
            {"random.o3m", random, 0,
             "Cannot open random.o3m as a map: its first bytes are no map header (O3M, IMG or bitmap)."},
            {"random.bmp", "BMI,HEIGHT\r\n22,1.8\r\n", 0,
             "Cannot open random.bmp as a map: its first bytes are no map header (O3M, IMG or bitmap)."},
            {"nul.csv", withNul, 0,
             "nul.csv cannot be opened as delimited text: it is not text (byte 20 is a NUL byte)."},
            {"random.dat", random.mid(1), 0,
             "random.dat cannot be opened as delimited text: it is not text (byte 145 is a NUL byte)."},
            {"map-named.csv", map, shell::kDocTypeMap, ""},
            {"map.o3m", map, shell::kDocTypeMap, ""},
        };
        for (const Case& c : cases) {
            fx_->asked.clear();
            bool textDialog = false;
            ModalDriver driver;
            driver.then("7343", [&](QDialog& d) {
                textDialog = true;
                ModalDriver::Click(d, 2);
            });
            QString message;
            shell::DocumentRecord* doc = fx_->docs().OpenDocumentFile(write(c.name, c.bytes), false, &message);
            QVERIFY2(!textDialog, qPrintable(c.name));
            QCOMPARE(doc ? doc->type() : 0, c.type);
            QCOMPARE(message, c.message);
        }
        // A text file still comes through the dialog.
        bool textDialog = false;
        ModalDriver driver;
        driver.then("7343", [&](QDialog& d) {
            textDialog = true;
            ModalDriver::Click(d, 1);
        });
        shell::DocumentRecord* doc = fx_->docs().OpenDocumentFile(write("fine.csv", "A,B\r\n1,2\r\n"), false);
        QVERIFY(textDialog);
        QVERIFY(doc && doc->type() == shell::kDocTypeData);
    }
};

QTEST_MAIN(FilesOpenedTest)
#include "files_opened_test.moc"
