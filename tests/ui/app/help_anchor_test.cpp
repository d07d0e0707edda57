// Every command a user can point at (each item of every menu of every document kind, and each
// tool bar button) has its own topic in the manual: a page names it with an anchor of its id.

#include <QTest>

#include "support/command_walk.h"
#include "ui/shell/help.h"

using namespace orva;

namespace {

bool HasTopic(int id) {
    return shell::HelpTopicUrl(id).fragment() == QString::number(id);
}

}  // namespace

class HelpAnchorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(!shell::HelpFolder().isEmpty(), "no manual found"); }

    void everyMenuItemOfEveryKindHasATopic() {
        testing::FrameFixture fixture(testing::RegisterAllKinds);
        int kinds = 0;
        const QStringList missing = testing::AllMenuItemsRefused(fixture, HasTopic, kinds);
        QCOMPARE(kinds, 2);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
    }

    void everyToolBarButtonHasATopic() {
        testing::FrameFixture fixture(testing::RegisterAllKinds);
        int buttons = 0;
        const QStringList missing = testing::ToolBarButtonsRefused(fixture, HasTopic, buttons);
        QVERIFY(buttons >= 24);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
    }

    // The walk finds a gap: an item whose id no page names (the id next to Plot > Geography).
    void aPlantedGapIsFound() {
        QCOMPARE(testing::MenuItemsRefused(QStringLiteral("planted"), testing::kPlantedGap, HasTopic),
                 QStringList{testing::kPlantedGapRefused});
    }
};

QTEST_MAIN(HelpAnchorTest)
#include "help_anchor_test.moc"
