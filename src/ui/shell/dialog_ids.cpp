/*
 * Tags objects with numeric ids through a dynamic property and searches object trees for them.
 */
#include "ui/shell/dialog_ids.h"

#include <QVariant>

namespace orva::shell {

int ResourceIdOf(const QObject* object) {
    if (object == nullptr) return 0;
    bool ok = false;
    // An unset property gives an invalid QVariant, so the conversion fails and 0 results.
    const int id = object->property(kResourceIdProperty).toInt(&ok);
    return ok ? id : 0;
}

void SetResourceId(QObject* object, int id) { object->setProperty(kResourceIdProperty, id); }

void NameControl(QObject* object, const QString& role, int id) {
    object->setObjectName(role);
    SetResourceId(object, id);
}

QObject* FindByResourceId(const QObject* root, int id, const QMetaObject& type) {
    if (root == nullptr) return nullptr;
    const QObjectList& children = root->children();
    for (QObject* child : children) {
        // The class check keeps the static_cast in FindControl valid.
        if (type.cast(child) != nullptr && ResourceIdOf(child) == id) return child;
    }
    // Descends only after the direct children failed, so a direct child wins over a match nested
    // under an earlier sibling.
    for (QObject* child : children) {
        if (QObject* found = FindByResourceId(child, id, type)) return found;
    }
    return nullptr;
}

}  // namespace orva::shell
