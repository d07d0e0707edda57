#pragma once
// What every window test starts from, built fresh by the test that needs it: a settings file of
// its own in a temporary folder (named by ORVA_INI and selected), a message hook that records
// each message and answers it, and, on demand, the program's frame with the document kinds the
// test registers. Going away closes the dialogs still open, the document windows and the frame
// and removes the hooks, so nothing carries over to the next test.

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

#include "common/settings.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"

namespace orva::testing {

class FrameFixture {
public:
    using Kinds = std::function<void(shell::DocumentManager&)>;
    // A message shown: its template id and text.
    using Message = QPair<int, QString>;

    // `settings`: what ORVA.INI holds at the start (none: no file yet).
    explicit FrameFixture(Kinds kinds = {}, const QByteArray& settings = {})
        : kinds_(std::move(kinds)) {
        ini_ = dir_.filePath(QStringLiteral("ORVA.INI"));
        if (!settings.isEmpty()) {
            QFile file(ini_);
            if (file.open(QIODevice::WriteOnly)) file.write(settings);
        }
        qputenv("ORVA_INI", ini_.toUtf8());
        common::SelectSettingsFile();
        shell::SetMessageDialogHook([this](int id, const QString& text) {
            asked.append({id, text});
            if (!answers.isEmpty()) return answers.takeFirst();
            return answer ? answer(id, text) : shell::kIdOk;
        });
    }
    FrameFixture(const FrameFixture&) = delete;
    FrameFixture& operator=(const FrameFixture&) = delete;
    ~FrameFixture() {
        closeFrame();
        shell::SetMessageDialogHook({});
    }

    // Messages show their real dialogs (for the tests of the message dialog itself).
    void showMessages() { shell::SetMessageDialogHook({}); }

    bool valid() const { return dir_.isValid(); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    // A file of the folder with these bytes; its path, or an empty text when it cannot be written.
    QString writeFile(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return {};
        return f.fileName();
    }
    QString settingsPath() const { return ini_; }

    // The frame with the kinds registered, at `size` (an invalid size keeps the frame's own)
    // and shown (exposed); made on first use.
    shell::AppFrame& frame(QSize size = {1200, 800}) {
        if (!frame_) {
            frame_ = std::make_unique<shell::AppFrame>();
            if (kinds_) kinds_(frame_->documents());
            if (size.isValid()) frame_->resize(size);
            frame_->show();
            if (!QTest::qWaitForWindowExposed(frame_.get())) qWarning("the frame is not exposed");
        }
        return *frame_;
    }
    shell::DocumentManager& docs() { return frame().documents(); }
    bool hasFrame() const { return frame_ != nullptr; }

    // Dialogs still open are closed first (so they keep their settings as on closing), then
    // the frame goes; the file dialog hook is removed.
    void closeFrame() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell::SetFileDialogHook({});
        dropFrame();
    }
    // The document windows and the frame go as when the program ends, with whatever is still
    // open; the settings file stays, and frame() makes a new frame over it.
    void dropFrame() {
        if (frame_) frame_->documents().DestroyDocumentWindows(nullptr);
        frame_.reset();
    }

    // Every message shown, in order; `answers` are given first, then `answer`'s (OK without).
    QList<Message> asked;
    QList<int> answers;
    std::function<int(int id, const QString& text)> answer;

private:
    QTemporaryDir dir_;
    QString ini_;
    Kinds kinds_;
    std::unique_ptr<shell::AppFrame> frame_;
};

}  // namespace orva::testing
