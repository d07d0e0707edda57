// The document manager with fake document types: open by content and its order, the
// already-open and revert rules, untitled counters, window captions, change counts, closing
// with unsaved changes, saving.
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include "common/settings.h"
#include "fake_documents.h"
#include "support/frame_fixture.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/dialogs.h"

using namespace orva::shell;
using orva::shell::testing::FakeType;
using orva::shell::testing::FakeWindow;

// Puts the document manager through opening, saving and closing with two fake document types that
// write each request they receive into log_. Before each test, init builds a new fixture with its
// manager and frame, and cleanup drops it, so no document is carried over. A test writes its files
// with file(), queues the user's replies in fx_->answers, acts, and then compares the log, the
// questions in fx_->asked, and the titles or counts. The replies are used up in turn, so they must
// be queued in the order in which the questions come.
class DocumentManagerTest : public QObject {
    Q_OBJECT
private:
    // Entries look like Data:open or Data:save:1, and several tests compare the whole list, so the
    // order counts. It is declared before fx_ and so outlives it, which keeps the log there for
    // the fake types while the fixture is destroyed.
    QStringList log_;
    // Both pointers are filled in by RegisterFakeTypes for each new fixture, and nothing here
    // deletes them. Tests use them to order a failure, such as failWindows or failSave.
    FakeType* map_ = nullptr;
    FakeType* data_ = nullptr;
    // Messages asked and answers given in turn (default OK/Yes).
    std::unique_ptr<orva::testing::FrameFixture> fx_;

    DocumentManager& docs() { return fx_->docs(); }
    AppFrame& frame() { return fx_->frame(QSize()); }

    // Writes the content under the fixture's folder and returns the full path. Subfolders are made
    // first, so a name such as one/same.mfd works, and an existing file is replaced, which lets a
    // test change a file behind the manager's back.
    QString file(const QString& name, const QByteArray& content) {
        QString path = fx_->path(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
        return path;
    }
    // The captions come from the frames around the windows and not from the documents, because the
    // window numbers such as t.mfd:2 are shown only there. The topmost window comes first.
    QStringList captions() {
        QStringList out;
        for (DocumentWindow* w : docs().AllDocumentWindows())
            out << docs().subWindowOf(w)->windowTitle();
        return out;
    }

private slots:
    // Runs before every test function and also before every data row, so each row starts with an
    // empty log and no open documents.
    void init() {
        log_.clear();
        // The types are registered through this callback while the fixture is being built, so they
        // are in place before any test opens a file.
        fx_ = std::make_unique<orva::testing::FrameFixture>([this](DocumentManager& m) {
            orva::shell::testing::RegisterFakeTypes(m, &log_, &map_, &data_);
        });
        QVERIFY(fx_->valid());
        // Used when a test has queued no answers. The question about saving changes needs a reply
        // of its own, because its buttons are Yes, No and Cancel, without an OK.
        fx_->answer = [](int id, const QString&) { return id == kMsgSaveChanges ? kIdYes : kIdOk; };
        frame();
    }
    void cleanup() { fx_.reset(); }

    // The column asked holds the order in which the types are offered the file. The extension only
    // decides who is asked first, Data for .mfd and Map for the rest; the content decides who
    // takes it. Reading as text comes last, after both types have looked for their own format.
    void opensByContentInOrder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<int>("type");
        QTest::newRow("mfd is data") << "a.mfd" << QByteArray("FAKEDATA\n") << QStringList{"Data:open"} << kDocTypeData;
        // The extension in capitals still puts Data first; Data turns the content down, and Map
        // takes it.
        QTest::newRow("mfd holding a map") << "b.MFD" << QByteArray("FAKEMAP\n")
                                           << QStringList{"Data:open", "Map:open"} << kDocTypeMap;
        QTest::newRow("map file") << "c.O3M" << QByteArray("FAKEMAP\n") << QStringList{"Map:open"} << kDocTypeMap;
        QTest::newRow("bmp of text") << "d.bmp" << QByteArray("1,2\n")
                                     << QStringList{"Map:open", "Data:open", "Data:text"} << kDocTypeData;
        QTest::newRow("csv holding mfd") << "e.csv" << QByteArray("FAKEDATA\n")
                                         << QStringList{"Map:open", "Data:open"} << kDocTypeData;
        QTest::newRow("csv") << "f.csv" << QByteArray("1,2\n")
                             << QStringList{"Map:open", "Data:open", "Data:text"} << kDocTypeData;
        QTest::newRow("no extension") << "g" << QByteArray("FAKEMAP\n") << QStringList{"Map:open"} << kDocTypeMap;
    }
    void opensByContentInOrder() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, asked);
        QFETCH(int, type);
        QString path = file(name, content);
        DocumentRecord* doc = docs().OpenDocumentFile(path, false);
        QVERIFY(doc != nullptr);
        QCOMPARE(log_, asked);
        QCOMPARE(doc->type(), type);
        QCOMPARE(doc->title(), name);
        QCOMPARE(doc->path(), QFileInfo(path).absoluteFilePath());
        QCOMPARE(docs().ActiveDocument(), doc);
        // The menu bar follows the active document: 7501 belongs to maps and 7502 to data.
        QCOMPARE(frame().currentMenuId(), type == kDocTypeMap ? 7501 : 7502);
    }

    void filesOfTheCommandLineOpenInOrder() {
        // The file that does not exist stands second, so the two after it show that one failure
        // does not end the run.
        const QStringList files = {file("one.mfd", "FAKEDATA\n"), fx_->path("missing.o3m"),
                                   file("two.o3m", "FAKEMAP\n"), file("three.csv", "1,2\n")};
        const QStringList messages = OpenFiles(frame(), files);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].contains("missing.o3m"));
        QCOMPARE(fx_->asked.size(), 1);  // the message was shown, and the others still opened
        QStringList titles;
        // The windows are listed with the newest first; putting each title in front turns them
        // back into the order of opening.
        for (DocumentWindow* w : docs().AllDocumentWindows()) titles.prepend(w->document().title());
        QCOMPARE(titles, QStringList({"one.mfd", "two.o3m", "three.csv"}));
        QCOMPARE(docs().ActiveDocument()->title(), QStringLiteral("three.csv"));
    }

    void missingFileOpensNothingAndSaysWhy() {
        QString message;
        QVERIFY(docs().OpenDocumentFile(fx_->path("nothing.mfd"), false, &message) == nullptr);
        QVERIFY(message.contains("nothing.mfd"));
        // The empty log shows that no type was asked: the absent file is found out before that.
        QVERIFY(log_.isEmpty());
        QVERIFY(docs().Documents().empty());
    }

    void failedWindowReleasesTheObject() {
        // The file itself can be read, and only the making of its window fails. The object that
        // was already loaded has to go back to its type, which the release entry shows, and no
        // record may stay behind.
        data_->failWindows = true;
        QVERIFY(docs().OpenDocumentFile(file("w.mfd", "FAKEDATA\n"), false) == nullptr);
        QCOMPARE(log_.last(), QStringLiteral("Data:release:w.mfd"));
        QVERIFY(docs().Documents().empty());
    }

    void sameNameFromAnotherFolderIsRefused() {
        DocumentRecord* first = docs().OpenDocumentFile(file("one/same.mfd", "FAKEDATA\n"), false);
        // The map is opened in between so that the first document is no longer active. Otherwise
        // the last check could not show that the refusal brings it to the front.
        DocumentRecord* other = docs().OpenDocumentFile(file("map.o3m", "FAKEMAP\n"), false);
        QVERIFY(first && other);
        QCOMPARE(docs().ActiveDocument(), other);
        // Documents are told apart by file name without the folder, so the second same.mfd is
        // refused although it is another file.
        QVERIFY(docs().OpenDocumentFile(file("two/same.mfd", "FAKEDATA\n"), false) == nullptr);
        QCOMPARE(fx_->asked.size(), 1);
        QCOMPARE(fx_->asked[0].first, kMsgAlreadyOpen);
        QCOMPARE(fx_->asked[0].second, QStringLiteral("A document with the name 'same.mfd' is already open."));
        QCOMPARE(docs().ActiveDocument(), first);  // activated
        QCOMPARE(docs().Documents().size(), size_t(2));
    }

    void sameFileOffersRevert() {
        QString path = file("r.mfd", "FAKEDATA\n");
        DocumentRecord* doc = docs().OpenDocumentFile(path, false);
        // The count of 3 serves as a mark: after Cancel it must still be there, and after the
        // revert it must be 0.
        doc->AddChangeCount(3);
        fx_->answers = {kIdCancel};
        QVERIFY(docs().OpenDocumentFile(path, false) == nullptr);
        QCOMPARE(fx_->asked.last().first, kMsgRevert);
        QCOMPARE(fx_->asked.last().second, QStringLiteral("Revert to saved 'r.mfd'?"));
        QCOMPARE(docs().Documents().size(), size_t(1));
        QCOMPARE(doc->changeCount(), 3);

        log_.clear();
        fx_->answers = {kIdOk};
        // The old document is released before the file is read again, so doc must not be used
        // below this line. The two questions counted are the two about reverting; none was about
        // saving.
        DocumentRecord* again = docs().OpenDocumentFile(path, false);
        QVERIFY(again != nullptr);
        // The old one went without a question about its changes, and the file was read afresh.
        QCOMPARE(log_, QStringList({"Data:release:r.mfd", "Data:open"}));
        QCOMPARE(fx_->asked.size(), 2);
        QCOMPARE(again->changeCount(), 0);
        QCOMPARE(docs().Documents().size(), size_t(1));
    }

    void untitledCountersCountPerType() {
        DocumentRecord* d1 = docs().NewDocumentOfType(kDocTypeData);
        DocumentRecord* d2 = docs().NewDocumentOfType(kDocTypeData);
        // This way of making a document takes finished content and becomes its owner. Maps have a
        // counter of their own, so the title starts at 1 although two data documents exist.
        DocumentRecord* m1 = docs().NewDocument(kDocTypeMap, std::make_unique<orva::shell::testing::FakeContent>());
        QVERIFY(d1 && d2 && m1);
        QCOMPARE(d1->title(), QStringLiteral("<New Data 1>"));
        QCOMPARE(d2->title(), QStringLiteral("<New Data 2>"));
        QCOMPARE(m1->title(), QStringLiteral("<New Map 1>"));
        // A failed creation does not use up a number.
        data_->failWindows = true;
        QVERIFY(docs().NewDocumentOfType(kDocTypeData) == nullptr);
        // The counter holds the number that the next document will get, and the failed attempt
        // left it at 3.
        QCOMPARE(docs().untitledCounter(kDocTypeData), 3u);
        data_->failWindows = false;
        QVERIFY(docs().CloseDocument(d1));
        // Numbers are not used again: closing <New Data 1> does not free the 1, and the next
        // document is 3.
        QCOMPARE(docs().NewDocumentOfType(kDocTypeData)->title(), QStringLiteral("<New Data 3>"));
    }

    void threeWindowsAreNumberedFromTheTop() {
        DocumentRecord* doc = docs().OpenDocumentFile(file("t.mfd", "FAKEDATA\n"), false);
        // A single window shows the bare title; numbers appear only from the second window on.
        QCOMPARE(captions(), QStringList({"t.mfd"}));
        docs().OpenDocumentWindow(doc);
        docs().OpenDocumentWindow(doc);
        QCOMPARE(captions(), QStringList({"t.mfd:3", "t.mfd:2", "t.mfd:1"}));
        // Index 1 is the middle window, t.mfd:2. The two that are left are numbered afresh, so no
        // gap remains.
        QVERIFY(docs().CloseDocumentWindow(docs().DocumentWindows(doc)[1]));
        QCOMPARE(captions(), QStringList({"t.mfd:2", "t.mfd:1"}));
        QVERIFY(docs().CloseDocumentWindow(docs().DocumentWindows(doc)[0]));
        QCOMPARE(captions(), QStringList({"t.mfd"}));
        QVERIFY(!log_.contains("Data:release:t.mfd"));
        // The object lives as long as its last window: only this close releases it, and the frame
        // goes back to 7500, the menu without a document.
        QVERIFY(docs().CloseDocumentWindow(docs().DocumentWindows(doc)[0]));
        QCOMPARE(log_.last(), QStringLiteral("Data:release:t.mfd"));
        QCOMPARE(frame().currentMenuId(), 7500);
    }

    void newWindowFollowsAMaximisedOne() {
        DocumentRecord* doc = docs().NewDocumentOfType(kDocTypeData);
        // The window made next takes over the maximised state of the one that is active at that
        // moment.
        docs().subWindowOf(docs().ActiveDocumentWindow())->showMaximized();
        DocumentWindow* second = docs().OpenDocumentWindow(doc);
        QVERIFY(docs().subWindowOf(second)->isMaximized());
    }

    void changeCountClamps() {
        DocumentRecord* doc = docs().NewDocumentOfType(kDocTypeData);
        QCOMPARE(doc->AddChangeCount(2), 2);
        // 2 minus 5 would be -3; the count stops at 0.
        QCOMPARE(doc->AddChangeCount(-5), 0);
        QCOMPARE(AddChangeCount(doc, 1), 1);
        // The free functions accept null and answer -1, which no document can have as its count
        // because counts stop at 0.
        QCOMPARE(AddChangeCount(nullptr, 1), -1);
        QCOMPARE(GetChangeCount(nullptr), -1);
    }

    void closingAChangedDocumentAsks() {
        DocumentRecord* doc = docs().OpenDocumentFile(file("c.mfd", "FAKEDATA\n"), false);
        doc->AddChangeCount(1);
        fx_->answers = {kIdCancel};
        // Cancel stops the close and leaves the document as it was. No, further down, closes it
        // and drops the changes.
        QVERIFY(!docs().CloseDocument(doc));
        QCOMPARE(fx_->asked.last(), qMakePair(kMsgSaveChanges, QStringLiteral("Save changes in 'c.mfd'?")));
        QCOMPARE(docs().Documents().size(), size_t(1));
        fx_->answers = {kIdNo};
        QVERIFY(docs().CloseDocument(doc));
        QVERIFY(docs().Documents().empty());
        // The log is joined into one string so that a save entry is found whatever type or number
        // it carries.
        QVERIFY(!log_.join(' ').contains("save"));
    }

    void yesSavesBeforeClosing() {
        QString path = file("y.mfd", "FAKEDATA\n");
        DocumentRecord* doc = docs().OpenDocumentFile(path, false);
        doc->AddChangeCount(1);
        fx_->answers = {kIdYes};
        QVERIFY(docs().CloseDocument(doc));
        // The figure at the end is the format index, the same number that SaveDocumentTo takes as
        // its last argument.
        QVERIFY(log_.contains("Data:save:1"));
        QVERIFY(docs().Documents().empty());
    }

    void failedSaveKeepsTheDocumentOpen() {
        DocumentRecord* doc = docs().OpenDocumentFile(file("f.mfd", "FAKEDATA\n"), false);
        doc->AddChangeCount(1);
        data_->failSave = true;
        // Two replies, because two messages come up: Yes to the question about saving, then OK to
        // the report that it failed.
        fx_->answers = {kIdYes, kIdOk};
        QVERIFY(!docs().CloseDocument(doc));
        QCOMPARE(fx_->asked.last().second, QStringLiteral("disk full"));  // the type's own message
        QCOMPARE(docs().Documents().size(), size_t(1));
        // The count is left alone by the failed save, so the document still counts as changed.
        QCOMPARE(doc->changeCount(), 1);
    }

    void quittingWithChangesAsksAndCancelKeepsEverything() {
        DocumentRecord* a = docs().OpenDocumentFile(file("qa.mfd", "FAKEDATA\n"), false);
        DocumentRecord* b = docs().OpenDocumentFile(file("qb.o3m", "FAKEMAP\n"), false);
        a->AddChangeCount(1);
        b->AddChangeCount(1);
        // The first question gets No and the second Cancel. Both documents must still be open
        // afterwards, so nothing may be closed until the last question has been answered.
        fx_->answers = {kIdNo, kIdCancel};
        QVERIFY(!frame().close());
        QVERIFY(frame().isVisible());
        QCOMPARE(fx_->asked.size(), 2);
        QCOMPARE(docs().Documents().size(), size_t(2));
        // A window in the middle of something refuses before any question.
        fx_->asked.clear();
        // The cast holds because the fake types make the windows in these tests.
        static_cast<FakeWindow*>(docs().DocumentWindows(a)[0])->allowClose = false;
        QVERIFY(!frame().close());
        QVERIFY(fx_->asked.isEmpty());
        static_cast<FakeWindow*>(docs().DocumentWindows(a)[0])->allowClose = true;
        fx_->answers = {kIdNo, kIdNo};
        QVERIFY(frame().close());
        QVERIFY(docs().Documents().empty());
    }

    void saveAsAsksBeforeReplacing() {
        DocumentRecord* doc = docs().NewDocumentOfType(kDocTypeData);
        QString existing = file("exists.csv", "old");
        // Takes the place of the file dialog: it sets the filter index and returns a path, as the
        // dialog would after a choice. An empty result stands for a canceled dialog.
        SetFileDialogHook([&](bool save, FileDialogRequest& r) -> std::optional<QString> {
            if (!save) return std::nullopt;
            r.filterIndex = 2;
            return existing;
        });
        fx_->answers = {kIdCancel};
        QVERIFY(!docs().SaveDocumentAs(doc));
        QCOMPARE(fx_->asked.last(), qMakePair(kMsgReplace, QStringLiteral("Replace existing 'exists.csv'?")));
        QVERIFY(!log_.join(' ').contains("save"));
        fx_->answers = {kIdOk};
        QVERIFY(docs().SaveDocumentAs(doc));
        // The filter index picked in the dialog becomes the format of the save and is kept in the
        // document. The title changes from the untitled one to the file name.
        QCOMPARE(log_.last(), QStringLiteral("Data:save:2"));
        QCOMPARE(doc->title(), QStringLiteral("exists.csv"));
        QCOMPARE(doc->formatIndex(), 2);
        QCOMPARE(captions(), QStringList({"exists.csv"}));
    }

    void saveAsAddsTheFilterExtension() {
        DocumentRecord* doc = docs().NewDocument(kDocTypeMap, std::make_unique<orva::shell::testing::FakeContent>());
        SetFileDialogHook([&](bool, FileDialogRequest& r) -> std::optional<QString> {
            r.filterIndex = 2;
            // The name has no extension, so the one of the chosen filter is added, in capitals:
            // picture becomes picture.BMP.
            return fx_->path("picture");
        });
        QVERIFY(docs().SaveDocumentAs(doc));
        QCOMPARE(doc->title(), QStringLiteral("picture.BMP"));
        QVERIFY(QFile::exists(fx_->path("picture.BMP")));
    }

    void readOnlyDocumentIsNotSavedOverItsFile() {
        QString path = file("ro.mfd", "FAKEDATA\n");
        DocumentRecord* doc = docs().OpenDocumentFile(path, true);
        QVERIFY(doc->readOnly());
        // The path is the one the document was opened from, and that is the reason for the
        // refusal. It comes before the type is asked to save, so the log holds no save entry.
        QVERIFY(!docs().SaveDocumentTo(doc, path, 1));
        QCOMPARE(fx_->asked.last().first, kMsgCannotSave);
        // Only the beginning and the end of the message are compared; what stands between them is
        // left open.
        QVERIFY(fx_->asked.last().second.startsWith("Cannot save to "));
        QVERIFY(fx_->asked.last().second.endsWith("Document was opened from this file as Read-Only."));
        QVERIFY(!log_.join(' ').contains("save"));
    }

    void fileChangedOnDiskIsNotOverwrittenUnasked() {
        QString path = file("disk.mfd", "FAKEDATA\n");
        DocumentRecord* doc = docs().OpenDocumentFile(path, false);
        QVERIFY(docs().SaveDocument(doc));  // unchanged on disk: no question
        QVERIFY(fx_->asked.isEmpty());
        // The new content is longer as well, so the file differs in size and not in its time
        // alone.
        file("disk.mfd", "FAKEDATA\nsomeone else's line\n");
        fx_->answers = {kIdCancel};
        QVERIFY(!docs().SaveDocument(doc));
        QCOMPARE(fx_->asked.last().first, kMsgChangedOnDisk);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // After Cancel the other person's line must still be in the file, which shows that nothing
        // was written before the question.
        QVERIFY(f.readAll().contains("someone"));
        fx_->answers = {kIdOk};
        QVERIFY(docs().SaveDocument(doc));
    }

    void commandsGoToTheActiveWindowFirst() {
        DocumentRecord* doc = docs().NewDocumentOfType(kDocTypeData);
        auto* w = static_cast<FakeWindow*>(docs().DocumentWindows(doc)[0]);
        // handledId is the one command that the fake window takes. It records the others too, but
        // passes them on.
        w->handledId = 4866;
        w->replacementText = 20599;
        QVERIFY(frame().routeCommand(4866));
        QCOMPARE(w->commands, QList<int>({4866}));
        CommandState state;
        QVERIFY(frame().queryCommandState(4866, state));
        QCOMPARE(state.newTextId, 20599);
        // Asking for the state does not touch the menu: the action keeps its old text until
        // updateCommandUi copies the new one into it.
        QCOMPARE(frame().commandAction(4866)->text(), QStringLiteral("&Font..."));
        frame().updateCommandUi();
        QCOMPARE(frame().commandAction(4866)->text(), QStringLiteral("&Lat/Lon..."));
        // A command the window does not take reaches the shell after it.
        QVERIFY(frame().routeCommand(5121));
        // 5121 was offered to the window first and turned down; the shell then opened a second
        // window for the document, as the count below shows.
        QCOMPARE(w->commands, QList<int>({4866, 5121}));
        QCOMPARE(docs().DocumentWindows(doc).size(), size_t(2));
    }

    void acceleratorsReachTheDocumentFirst() {
        DocumentRecord* doc = docs().NewDocumentOfType(kDocTypeData);
        auto* w = static_cast<FakeWindow*>(docs().DocumentWindows(doc)[0]);
        w->setFocusPolicy(Qt::StrongFocus);
        // Key shortcuts reach a widget only when its window is active and it has the focus, so
        // both are arranged before the first key.
        QVERIFY(QTest::qWaitForWindowActive(&frame()));
        w->setFocus();
        w->handledId = 4612;
        QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->commands, QList<int>({4612}));
        // Shift+F4 is not the window's: it reaches the shell after the window (Tile).
        QTest::keyClick(w, Qt::Key_F4, Qt::ShiftModifier);
        QCOMPARE(w->commands, QList<int>({4612, 5123}));
        // The map table is off while a data window is active.
        QTest::keyClick(w, Qt::Key_1, Qt::ControlModifier);
        // The key produced no command at all, so the window's list still has the two entries from
        // above.
        QCOMPARE(w->commands.size(), 2);
    }

    void documentMenusHaveTheirTexts() {
        docs().OpenDocumentFile(file("menu.o3m", "FAKEMAP\n"), false);
        QCOMPARE(frame().currentMenuId(), 7501);
        QStringList titles;
        for (QAction* a : frame().menuBar()->actions()) titles << a->text();
        QCOMPARE(titles, QStringList({"&File", "&Edit", "&Plot", "&Tools", "&Options", "&Window", "&Help"}));
        QCOMPARE(frame().commandAction(4609)->text(), QStringLiteral("Can't &Undo\tCtrl+Z"));
        QCOMPARE(frame().commandAction(8967)->text(), QStringLiteral("Set &Projection..."));
        QCOMPARE(frame().commandAction(9302)->text(), QStringLiteral("Co&nnected line"));
        QCOMPARE(frame().commandAction(9745)->text(), QStringLiteral("&Off"));
        // Window lists the open windows.
        QMenu* window = frame().menuBar()->actions()[5]->menu();
        // The list of windows is put in when the menu is about to open. The menu is not opened
        // here, so the signal is sent by hand.
        emit window->aboutToShow();
        QAction* entry = frame().commandAction(5127);
        QVERIFY(window->actions().last()->text().endsWith("menu.o3m"));
        (void)entry;
        docs().NewDocumentOfType(kDocTypeData);
        // The new data document becomes the active one, which exchanges the menus: Plot and Tools
        // give way to Format and Data, and the other five stay.
        QCOMPARE(frame().currentMenuId(), 7502);
        titles.clear();
        for (QAction* a : frame().menuBar()->actions()) titles << a->text();
        QCOMPARE(titles, QStringList({"&File", "&Edit", "Fo&rmat", "&Data", "&Options", "&Window", "&Help"}));
        QCOMPARE(frame().commandAction(4616)->text(), QStringLiteral("Cl&ear\tDel"));
        QCOMPARE(frame().commandAction(13316)->text(), QStringLiteral("S&tatistics"));
    }

    void closeAndWindowCommandsNeedADocument() {
        for (int id : {4359, 5121, 5122, 5123, 5124}) {
            CommandState state;
            QVERIFY(frame().queryCommandState(id, state));
            // Only the enabled bit is tested, since the flags may carry other bits as well.
            QCOMPARE(state.flags & CommandState::kEnabled, 0u);
            QCOMPARE(state.helpId, 20513);
        }
        DocumentRecord* doc = docs().NewDocumentOfType(kDocTypeData);
        CommandState state;
        QVERIFY(frame().queryCommandState(4359, state));
        QVERIFY(state.flags & CommandState::kEnabled);
        // Arrange Icons needs a minimised window to arrange.
        CommandState arrange;
        QVERIFY(frame().queryCommandState(5124, arrange));
        QCOMPARE(arrange.flags & CommandState::kEnabled, 0u);
        // The help id tells why the command is off: 20513 without a document, 20514 when there is
        // a document but no minimised window.
        QCOMPARE(arrange.helpId, 20514);
        docs().subWindowOf(docs().DocumentWindows(doc).front())->showMinimized();
        // A new state is used so that nothing is left over from the query before.
        arrange = CommandState();
        QVERIFY(frame().queryCommandState(5124, arrange));
        QVERIFY(arrange.flags & CommandState::kEnabled);
    }

    void notifiesEveryWindowOfTheDocument() {
        DocumentRecord* doc = docs().NewDocumentOfType(kDocTypeData);
        docs().OpenDocumentWindow(doc);
        // A second document of the same type, which brings the number of data documents to two in
        // the count below.
        docs().NewDocumentOfType(kDocTypeData);
        docs().NotifyDocumentWindows(doc, 7);
        // Both windows of the document must have received the hint 7, and each of them exactly
        // once.
        for (DocumentWindow* w : docs().DocumentWindows(doc))
            QCOMPARE(static_cast<FakeWindow*>(w)->hints, QList<int>({7}));
        QCOMPARE(docs().Documents(kDocTypeData).size(), size_t(2));
        QCOMPARE(docs().Documents(kDocTypeMap).size(), size_t(0));
    }
};

QTEST_MAIN(DocumentManagerTest)
#include "document_manager_test.moc"
