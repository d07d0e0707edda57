#include "shell/application.h"

#include <QApplication>
#include <QStringList>

#include "common/settings.h"
#include "resources/strings.h"
#include "shell/app_frame.h"

namespace orva::shell {

int RunApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(res::String(20500)));
    QApplication::setApplicationVersion(ORVA_VERSION);
    // The default settings file, or the one named by ORVA_INI.
    common::SelectSettingsFile();

    AppFrame frame;
    frame.restorePlacement(AppFrame::kShowNormal);

    // Files named on the command line are opened once document types exist; until then they
    // are accepted and left alone.
    const QStringList files = QApplication::arguments().mid(1);
    (void)files;

    // Closing the frame (Exit or the window manager) ends the loop with 0.
    return app.exec();
}

}  // namespace orva::shell
