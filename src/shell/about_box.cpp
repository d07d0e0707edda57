/*
 * Shows a modal dialog with an icon beside three lines of text and an OK button below, and returns
 * once it is closed. The widgets carry decimal numbers as object names, so code can find them by
 * id, such as "257" for the description.
 */
#include "shell/about_box.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace orva::shell {
namespace {

// What the program says about itself.
constexpr const char* kProductName = "ORVA";
constexpr const char* kFileDescription = "Maps and geographic data";
constexpr const char* kFileVersion = ORVA_VERSION;
constexpr const char* kLegalNotice = "Distributed with its source code.";

QLabel* Label(QWidget* parent, int id, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::number(id));
    return label;
}

}  // namespace

void AboutBox(QWidget* owner) {
    // The dialog lives on the stack and deletes its child widgets with it, so the plain new calls
    // below need no delete.
    QDialog dialog(owner);
    dialog.setObjectName("7300");
    dialog.setWindowTitle(QStringLiteral("About %1").arg(kProductName));
    auto* icon = new QLabel(&dialog);
    icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    // Has no parent yet; it passes to the dialog through top, which is added to the outer layout.
    auto* texts = new QVBoxLayout;
    texts->addWidget(Label(&dialog, 257, QString::fromUtf8(kFileDescription)));
    texts->addWidget(Label(&dialog, 258, QStringLiteral("Version %1").arg(kFileVersion)));
    texts->addWidget(Label(&dialog, 259, QString::fromUtf8(kLegalNotice)));
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    // The button box only emits accepted; without this connection OK would not close the dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(top);
    layout->addWidget(buttons);
    dialog.exec();
}

}  // namespace orva::shell
