#include "ui/shell/dialog_ids.h"

#include <QRegularExpression>
#include <QWidget>

namespace orva::shell {

void ApplyResourceIds(QWidget* dialog) {
    static const QRegularExpression named(QStringLiteral("^[cd](\\d+)$"));
    auto rename = [](QObject* o) {
        const QRegularExpressionMatch m = named.match(o->objectName());
        if (m.hasMatch()) o->setObjectName(m.captured(1));
    };
    rename(dialog);
    for (QObject* child : dialog->findChildren<QObject*>()) rename(child);
}

}  // namespace orva::shell
