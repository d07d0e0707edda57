/*
 * Finds the folder of the HTML manual and opens its index page through the desktop. ShowHelp
 * searches anew on each call, and a context id becomes the URL fragment, so 13315 opens
 * index.html#13315.
 */
#include "shell/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace orva::shell {

QString HelpFolder() {
    // An empty name must fail here, because QDir would take it as the current folder.
    auto holdsManual = [](const QString& dir) {
        return !dir.isEmpty() && QFileInfo(QDir(dir).filePath("index.html")).isFile();
    };
    QString env = qEnvironmentVariable("ORVA_HELP_DIR");
    if (holdsManual(env)) return QDir(env).absolutePath();
    // Installed: <prefix>/bin/orva with <prefix>/share/orva/help; in a build tree the source's
    // docs/help lies a few folders above the program.
    QDir dir(QCoreApplication::applicationDirPath());
    if (holdsManual(dir.filePath("../share/orva/help"))) {
        return QDir(dir.filePath("../share/orva/help")).absolutePath();
    }
    // Tries the program's own folder and up to five above it, stopping early when there is no
    // parent to go to.
    for (int up = 0; up < 6; ++up) {
        if (holdsManual(dir.filePath("docs/help")))
            return QDir(dir.filePath("docs/help")).absolutePath();
        if (!dir.cdUp()) break;
    }
    return {};
}

bool ShowHelp(int contextId) {
    QString folder = HelpFolder();
    if (folder.isEmpty()) return false;
    QUrl url = QUrl::fromLocalFile(QDir(folder).filePath("index.html"));
    if (contextId != 0) url.setFragment(QString::number(contextId));
    return QDesktopServices::openUrl(url);
}

}  // namespace orva::shell
