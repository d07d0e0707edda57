#pragma once
// The frame of a whole desktop session: data and map documents with the plot commands, every
// message answered OK and told in the test's output; and what a session test asks of it.

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QTest>
#include <memory>

#include "support/frame_fixture.h"
#include "ui/data/data_document_type.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/plot/plot_commands.h"

namespace orva::testing {

inline std::unique_ptr<FrameFixture> MakeSessionFixture() {
    auto fx = std::make_unique<FrameFixture>([](shell::DocumentManager& m) {
        m.registerType(std::make_unique<data::ui::DataDocumentType>());
        mapwin::RegisterMapDocuments(m);
        geo::ui::RegisterPlotCommands(m);
    });
    fx->answer = [](int, const QString& text) {
        qWarning("message: %s", qPrintable(text));
        return shell::kIdOk;
    };
    return fx;
}

// Types text over what the edit holds and leaves it with Tab, as the user does.
inline void Type(QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
}

// Chooses the entry with the text as a click in the list does.
inline void Choose(QComboBox* c, const QString& text) {
    c->setCurrentIndex(c->findText(text));
    emit c->activated(c->currentIndex());
}

// The session's documents, map windows, commands and files in its folder.
class SessionTest : public QObject {
protected:
    std::unique_ptr<FrameFixture> fx_;

    shell::DocumentManager& docs() { return fx_->docs(); }
    mapwin::MapWorkspace& maps() { return *mapwin::MapWorkspaceOf(docs()); }
    mapwin::MapWindow* window() { return maps().ActiveWindow(); }
    mapwin::MapDocument& doc() { return window()->Document(); }
    bool run(int id) { return fx_->frame().routeCommand(id); }
    QString path(const QString& name) { return fx_->path(name); }
    QString write(const QString& name, const QByteArray& bytes) { return fx_->writeFile(name, bytes); }
};

}  // namespace orva::testing
