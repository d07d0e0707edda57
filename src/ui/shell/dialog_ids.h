#pragma once
// Controls are named by their role (`levelList`, `plotButton`); each control of a dialog form,
// and the form itself, also carries its resource id, the number the help manual and the tests
// know it by, as the dynamic property "resourceId" (set in the .ui file, or with SetResourceId
// for controls built in code).

#include <QObject>

namespace orva::shell {

inline constexpr char kResourceIdProperty[] = "resourceId";

// The resource id of `object`, 0 when it has none.
int ResourceIdOf(const QObject* object);
void SetResourceId(QObject* object, int id);
// Names a control built in code by its role and gives it its resource id.
void NameControl(QObject* object, const QString& role, int id);

// The descendant of `root` of class `type` whose resource id is `id`, searched as
// QObject::findChild searches (direct children first); nullptr when there is none.
QObject* FindByResourceId(const QObject* root, int id, const QMetaObject& type);

template <class T>
T* FindControl(const QObject* root, int id) {
    return static_cast<T*>(FindByResourceId(root, id, T::staticMetaObject));
}

}  // namespace orva::shell
