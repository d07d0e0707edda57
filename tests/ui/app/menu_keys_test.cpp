// The keys of every menu bar: each popup's mnemonic letters are unique, every key a menu item
// shows is live in that window and reaches that item's command, no key of a window reaches two
// commands, the standard keys are there and the keys the program had keep their commands. Then
// the keys pressed as a user would: Alt+O, Ctrl+N, Ctrl+O, Ctrl+S, Ctrl+Z, Ctrl+Y, Ctrl+Shift+Z.

#include <QFile>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>

#include "map/canvas.h"
#include "map/fill_pattern.h"
#include "map/map_file.h"
#include "map/map_image.h"
#include "support/command_walk.h"
#include "support/modal_driver.h"
#include "ui/data/data_menus.h"
#include "ui/map/map_menus.h"
#include "ui/map/map_workspace.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/document_record.h"

using namespace orva;
using orva::data::ui::testing::ModalDriver;

namespace {

// A window's menu bar and the key tables live in it: the frame's, then its kind's (which win).
struct Bar {
    QString name;
    std::span<const res::MenuEntry> menu;
    std::span<const res::AccelEntry> kindKeys;
};

QKeySequence Key(const char* text) {
    return QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText);
}

// The keys live in a window with the kind's table, each with the command it reaches; a key
// bound twice within one table is reported in `clashes`.
QMap<QString, int> LiveKeys(std::span<const res::AccelEntry> kindKeys, QStringList& clashes) {
    QMap<QString, int> kind, live;
    for (const res::AccelEntry& e : kindKeys) {
        const QString k = Key(e.keys).toString(QKeySequence::PortableText);
        if (kind.contains(k) && kind[k] != e.id) clashes << QStringLiteral("kind: %1").arg(k);
        kind[k] = e.id;
    }
    for (const res::AccelEntry& e : res::kFrameAccelEntries) {
        const QString k = Key(e.keys).toString(QKeySequence::PortableText);
        if (live.contains(k) && live[k] != e.id) clashes << QStringLiteral("frame: %1").arg(k);
        live[k] = e.id;
    }
    for (auto it = kind.begin(); it != kind.end(); ++it) live[it.key()] = it.value();
    return live;
}

// The mnemonic letter of a menu text ("Fo&rmat" → r), or 0.
QChar Mnemonic(const QString& text) {
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

// Every popup's (and the bar's) repeated mnemonics, as "bar > popup: letter".
QStringList RepeatedMnemonics(const Bar& bar) {
    QStringList out;
    std::vector<QString> path{bar.name};
    std::vector<QMap<QChar, int>> letters(1);
    auto note = [&](const QString& text) {
        const QChar m = Mnemonic(text);
        if (m.isNull()) return;
        if (++letters.back()[m] == 2) out << QStringLiteral("%1: %2").arg(QStringList(path.begin(), path.end()).join(" > "), m);
    };
    for (const res::MenuEntry& e : bar.menu) {
        switch (e.kind) {
            case res::MenuKind::kPopup:
                note(QString::fromUtf8(e.text));
                path.push_back(QString::fromUtf8(e.text));
                letters.emplace_back();
                break;
            case res::MenuKind::kEnd:
                path.pop_back();
                letters.pop_back();
                break;
            case res::MenuKind::kItem:
                note(QString::fromUtf8(e.text).section('\t', 0, 0));
                break;
            case res::MenuKind::kSeparator:
                break;
        }
    }
    return out;
}

// The keys the data view takes itself, shown in the menu without an accelerator.
const QSet<QString> kViewKeys = {QStringLiteral("Del")};

}  // namespace

class MenuKeysTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FrameFixture> fx_;

    QList<Bar> bars() {
        return {{"frame", res::kFrameMenuEntries, {}},
                {"data", data::ui::kDataMenuEntries, data::ui::kDataAccelEntries},
                {"map", mapwin::kMapMenuEntries, mapwin::kMapAccelEntries}};
    }
    shell::AppFrame& frame() { return fx_->frame(); }
    // A key pressed once the frame is active (as a window manager gives it back when a dialog
    // closes; the offscreen platform does not).
    void press(int key, Qt::KeyboardModifiers mods) {
        if (QApplication::activeModalWidget() == nullptr) frame().activateWindow();
        if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &frame(); }))
            qWarning("the frame is not active");
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &frame();
        QTest::keyClick(target, Qt::Key(key), mods);
    }

private slots:
    void init() {
        fx_ = std::make_unique<testing::FrameFixture>(testing::RegisterAllKinds);
        QVERIFY(fx_->valid());
        frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame()));
    }
    void cleanup() { fx_.reset(); }

    void everyMenuBarHasUniqueMnemonics() {
        for (const Bar& bar : bars()) {
            const QStringList repeated = RepeatedMnemonics(bar);
            QVERIFY2(repeated.isEmpty(), qPrintable(repeated.join('\n')));
        }
        // The walk sees a repeat: "F&ormat" beside "&Options".
        static constexpr res::MenuEntry planted[] = {
            {res::MenuKind::kPopup, 0, "F&ormat"}, {res::MenuKind::kEnd, 0, nullptr},
            {res::MenuKind::kPopup, 0, "&Options"}, {res::MenuKind::kEnd, 0, nullptr},
        };
        QCOMPARE(RepeatedMnemonics({"planted", planted, {}}), QStringList{"planted: o"});
    }

    void everyKeyShownIsLiveAndNoKeyClashes() {
        for (const Bar& bar : bars()) {
            QStringList wrong;
            const QMap<QString, int> live = LiveKeys(bar.kindKeys, wrong);
            for (const res::MenuEntry& e : bar.menu) {
                if (e.kind != res::MenuKind::kItem) continue;
                const QString shown = QString::fromUtf8(e.text).section('\t', 1);
                if (shown.isEmpty() || kViewKeys.contains(shown)) continue;
                const QString k = Key(shown.toLatin1().constData()).toString(QKeySequence::PortableText);
                if (live.value(k, 0) != e.id)
                    wrong << QStringLiteral("%1: %2 shows %3, which reaches %4").arg(bar.name).arg(e.id).arg(shown).arg(live.value(k, 0));
            }
            if (bar.name == "frame") continue;
            // The standard keys, in both kinds of window.
            for (const char* k : {"Ctrl+N", "Ctrl+O", "Ctrl+S", "Ctrl+P", "Ctrl+Y", "Ctrl+Shift+Z"})
                if (!live.contains(Key(k).toString(QKeySequence::PortableText))) wrong << bar.name + ": no " + k;
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
        }
    }

    // The keys the program had keep their commands in the windows that had them.
    void theOlderKeysKeepTheirCommands() {
        struct Case {
            const char* bar;
            const char* key;
            int id;
        } cases[] = {
            {"data", "Alt+Backspace", cmd::kEditUndo}, {"data", "Ctrl+Z", cmd::kEditUndo},
            {"data", "Shift+Del", cmd::kEditCut},      {"data", "Ctrl+X", cmd::kEditCut},
            {"data", "Ctrl+Ins", cmd::kEditCopy},      {"data", "Ctrl+C", cmd::kEditCopy},
            {"data", "Shift+Ins", cmd::kEditPaste},    {"data", "Ctrl+V", cmd::kEditPaste},
            {"data", "Shift+F5", cmd::kWindowCascade}, {"data", "Shift+F4", cmd::kWindowTile},
            {"data", "Ctrl+Shift+D", cmd::kDebugCommand},
            {"map", "Ctrl+Z", cmd::kEditUndo},         {"map", "Ctrl+0", cmd::kViewFit},
            {"map", "Ctrl+1", cmd::kViewNormal},       {"map", "Ctrl+2", cmd::kView2x},
            {"map", "Ctrl+4", cmd::kView4x},           {"map", "Ctrl+8", cmd::kView8x},
            {"map", "Ctrl+L", cmd::kToolLineColour},   {"map", "Ctrl+F", cmd::kToolFillColour},
            {"map", "Ctrl+T", cmd::kToolTextColour},   {"map", "Ctrl+N", cmd::kFileNewMap},
            {"data", "Ctrl+N", cmd::kFileNewData},
        };
        for (const Case& c : cases) {
            QStringList clashes;
            const Bar* bar = nullptr;
            const QList<Bar> all = bars();
            for (const Bar& b : all)
                if (b.name == c.bar) bar = &b;
            QVERIFY(bar);
            const QMap<QString, int> live = LiveKeys(bar->kindKeys, clashes);
            QCOMPARE(live.value(Key(c.key).toString(QKeySequence::PortableText)), c.id);
        }
    }

    // In a data window: Alt+O opens Options, Ctrl+N starts a data document, Ctrl+O the Open
    // dialog, Ctrl+S saves; in a map window Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z undo and redo.
    void keysPressedReachTheirCommands() {
        ModalDriver open;
        open.press("7343", 1);
        QFile csv(fx_->path("k.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("A,B\r\nx,1\r\n");
        csv.close();
        shell::DocumentRecord* data = fx_->docs().OpenDocumentFile(csv.fileName(), false);
        QVERIFY(data);
        // The window just opened is in front, active, and has the keys.
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &frame(); }));
        QCOMPARE(&fx_->docs().ActiveDocumentWindow()->document(), data);
        QVERIFY(QTest::qWaitFor([&] {
            const QList<QAction*> tops = frame().menuBar()->actions();
            return std::any_of(tops.begin(), tops.end(), [](QAction* a) { return a->text() == "Fo&rmat"; });
        }));
        press(Qt::Key_O, Qt::AltModifier);
        QVERIFY(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(popup);
        QCOMPARE(popup->title(), QString("&Options"));
        QTest::keyClick(popup, Qt::Key_Escape);
        QTest::keyClick(frame().menuBar(), Qt::Key_Escape);

        bool fields = false, opened = false;
        ModalDriver driver;
        driver.then("7350", [&](QDialog& d) {
            fields = true;
            ModalDriver::Click(d, 2);
        });
        press(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(driver.done() && fields);
        driver.then("OpenFileDialog", [&](QDialog& d) {
            opened = true;
            d.reject();
        });
        press(Qt::Key_O, Qt::ControlModifier);
        QVERIFY(driver.done() && opened);
        data->setChangeCount(1);
        driver.press("7343", 1);
        press(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(driver.done());
        QCOMPARE(data->changeCount(), 0);

        // A map with one stroke drawn.
        auto image = map::MapImage::Create(60, 40);
        QVERIFY(image && map::MapFile_Write(*image, fx_->path("k.o3m").toStdString(), map::kMapFileO3m));
        QVERIFY(fx_->docs().OpenDocumentFile(fx_->path("k.o3m"), false));
        map::Canvas& canvas = mapwin::MapWorkspaceOf(fx_->docs())->Canvas();
        QVERIFY(canvas.TargetImage());
        map::BrushDesc brush;
        QVERIFY(map::FillPattern::ToBrush(map::FillPattern::kSolid, brush));
        brush.colour = 1;
        canvas.SelectTools(map::Canvas::CreateBrush(brush));
        canvas.Commit();
        QVERIFY(canvas.BeginDrawing());
        canvas.FillRect(0, 0, 10, 10);
        canvas.EndDrawing();
        QVERIFY(canvas.HasUndo() && !canvas.IsRedo());
        press(Qt::Key_Y, Qt::ControlModifier);  // nothing to redo
        QVERIFY(!canvas.IsRedo());
        press(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(canvas.IsRedo());
        press(Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(!canvas.IsRedo());
        press(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(canvas.IsRedo());
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!canvas.IsRedo());
        QVERIFY(canvas.HasUndo());
    }
};

QTEST_MAIN(MenuKeysTest)
#include "menu_keys_test.moc"
