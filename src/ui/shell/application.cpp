#include "ui/shell/application.h"

#include <QApplication>
#include <QMdiArea>
#include <QStringList>
#include <QTimer>

#include "common/settings.h"
#include "resources/strings.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"

namespace orva::shell {

int RunApplication(int argc, char** argv, const RegisterDocumentTypes& registerTypes) {
    // A second start in the same process is refused.
    static bool started = false;
    if (started) return 1;
    started = true;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(res::String(20500)));
    QApplication::setApplicationVersion(ORVA_VERSION);
    // The default settings file, or the one named by ORVA_INI.
    common::SelectSettingsFile();

    AppFrame frame;
    if (registerTypes) registerTypes(frame.documents());
    frame.restorePlacement(AppFrame::kShowNormal);

    // Files named on the command line, in order; one that cannot be opened is skipped with
    // its message.
    OpenFiles(frame, QApplication::arguments().mid(1));

    // ORVA_SCREENSHOT=FILE.png: a picture of the frame for the manual, then the program ends.
    const QString shot = qEnvironmentVariable("ORVA_SCREENSHOT");
    if (!shot.isEmpty()) {
        QTimer::singleShot(1500, &frame, [&frame, shot] {
            frame.idleStep();
            frame.grab().save(shot);
            QApplication::exit(0);
        });
    }

    // Closing the frame (Exit or the window manager) ends the loop with 0.
    return app.exec();
}

}  // namespace orva::shell
