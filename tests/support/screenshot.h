#pragma once
// Pictures for the manual: with ORVA_SCREENSHOT_DIR set (run under xvfb-run for the real
// fonts), a test saves what a window shows under the manual's image name; without it, nothing.

#include <QString>
#include <QWidget>

namespace orva::testing {

inline bool ScreenshotsWanted() {
    return !qEnvironmentVariable("ORVA_SCREENSHOT_DIR").isEmpty();
}

inline void SaveScreenshot(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("ORVA_SCREENSHOT_DIR");
    if (!dir.isEmpty() && window) window->grab().save(dir + "/" + name);
}

}  // namespace orva::testing
