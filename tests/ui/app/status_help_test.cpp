// Every command a user can point at (each item of every menu of every document kind, and each
// tool bar button) shows status help: a string of the same id.

#include <QAction>
#include <QTest>
#include <QToolBar>

#include <span>

#include "resources/strings.h"
#include "support/frame_fixture.h"
#include "ui/data/data_document_type.h"
#include "ui/map/map_document_type.h"
#include "ui/shell/frame_bars.h"
#include "ui/shell/menus.h"

using namespace orva;

namespace {

bool HasHelp(int id) {
    const char* text = res::String(id);
    return text != nullptr && *text != 0;
}

// "menu: id text" for each item of the table without status help.
QStringList MissingHelp(const QString& menu, std::span<const res::MenuEntry> entries) {
    QStringList missing;
    for (const res::MenuEntry& e : entries)
        if (e.kind == res::MenuKind::kItem && !HasHelp(e.id))
            missing << QStringLiteral("%1: %2 %3").arg(menu).arg(e.id).arg(QString::fromUtf8(e.text));
    return missing;
}

void RegisterKinds(shell::DocumentManager& docs) {
    docs.registerType(std::make_unique<data::ui::DataDocumentType>());
    mapwin::RegisterMapDocuments(docs);
}

}  // namespace

class StatusHelpTest : public QObject {
    Q_OBJECT

private slots:
    void everyMenuItemOfEveryKindHasStatusHelp() {
        testing::FrameFixture fixture(RegisterKinds);
        QStringList missing = MissingHelp(QStringLiteral("frame"), res::kFrameMenuEntries);
        int kinds = 0;
        for (shell::DocumentType* t : fixture.docs().types()) {
            if (t->menuId() == 0) continue;
            ++kinds;
            QVERIFY(!t->menu().empty());
            missing << MissingHelp(t->untitledWord(), t->menu());
        }
        QCOMPARE(kinds, 2);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
    }

    void everyToolBarButtonHasStatusHelp() {
        testing::FrameFixture fixture(RegisterKinds);
        shell::FrameBars& bars = fixture.frame().bars();
        QStringList missing;
        int buttons = 0;
        for (QToolBar* bar : {bars.mainBar(), bars.styleBar(), bars.paintBar()})
            for (QAction* a : bar->actions()) {
                const int id = a->data().toInt();
                if (a->isSeparator() || id <= 0) continue;
                ++buttons;
                if (!HasHelp(id)) missing << QStringLiteral("%1 %2").arg(bar->objectName()).arg(id);
            }
        QVERIFY(buttons >= 24);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
    }

    // The walk finds a gap: an item whose id has no string.
    void aPlantedGapIsFound() {
        const res::MenuEntry planted[] = {
            {res::MenuKind::kPopup, 0, "&Plot"},
            {res::MenuKind::kItem, cmd::kPlotGeography, "&Geography..."},
            {res::MenuKind::kItem, 8968, "&Nothing"},
            {res::MenuKind::kEnd, 0, nullptr},
        };
        QCOMPARE(MissingHelp(QStringLiteral("planted"), planted),
                 QStringList{QStringLiteral("planted: 8968 &Nothing")});
    }
};

QTEST_MAIN(StatusHelpTest)
#include "status_help_test.moc"
