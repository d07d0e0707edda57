#pragma once
// A dialog's control by its resource id, for the window tests; a control that is missing ends
// the test there, naming the id and the dialog, rather than crashing on a null pointer later.

#include <QWidget>

#include "ui/shell/dialog_ids.h"

namespace orva::testing {

template <class T>
T* Control(QWidget& w, int id) {
    T* c = shell::FindControl<T>(&w, id);
    if (!c) qFatal("no control %d in %s", id, qPrintable(w.objectName()));
    return c;
}

}  // namespace orva::testing
