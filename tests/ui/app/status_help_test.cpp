// Every command a user can point at (each item of every menu of every document kind, and each
// tool bar button) shows status help: a string of the same id.

#include <QTest>

#include "support/command_walk.h"

using namespace orva;

namespace {

bool HasHelp(int id) {
    const char* text = res::String(id);
    return text != nullptr && *text != 0;
}

}  // namespace

class StatusHelpTest : public QObject {
    Q_OBJECT

private slots:
    void everyMenuItemOfEveryKindHasStatusHelp() {
        testing::FrameFixture fixture(testing::RegisterAllKinds);
        int kinds = 0;
        const QStringList missing = testing::AllMenuItemsRefused(fixture, HasHelp, kinds);
        QCOMPARE(kinds, 2);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
    }

    void everyToolBarButtonHasStatusHelp() {
        testing::FrameFixture fixture(testing::RegisterAllKinds);
        int buttons = 0;
        const QStringList missing = testing::ToolBarButtonsRefused(fixture, HasHelp, buttons);
        QVERIFY(buttons >= 24);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
    }

    // The walk finds a gap: an item whose id has no string.
    void aPlantedGapIsFound() {
        QCOMPARE(testing::MenuItemsRefused(QStringLiteral("planted"), testing::kPlantedGap, HasHelp),
                 QStringList{testing::kPlantedGapRefused});
    }
};

QTEST_MAIN(StatusHelpTest)
#include "status_help_test.moc"
