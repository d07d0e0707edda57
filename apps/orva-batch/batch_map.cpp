/*
 * Decides whether a path is a map, loads it, and sets up Qt for commands that draw text. LoadMap
 * goes by content first and by extension second, so its answer separates a file for another
 * command from a map that is damaged or unreadable.
 */
#include "batch_map.h"

#include <string_view>

#include <QCoreApplication>
#include <QGuiApplication>

#include "batch_command.h"
#include "common/buffered_file.h"
#include "map/map_file.h"

namespace orva::batch {

using namespace orva::map;

bool HasMapExtension(std::string_view path) {
    int kind = MapFile_KindForExtension(path);
    return kind == kMapFileO3m || kind == kMapFileImg || kind == kMapFileBmp;
}

int LoadMap(const std::string& path, std::unique_ptr<MapImage>& map, int& kind) {
    kind = MapFile_Sniff(path);
    if (kind == kMapFileUnknown) {
        if (!HasMapExtension(path)) return kNotMine;
        // The open is tried just to choose the message: a missing file and one with unrecognized
        // content both sniff as unknown.
        if (!common::BufferedFile::Open(path, common::BufferedFile::kRead))
            return Fail("cannot open " + path);
        return Fail(path + " is not a map file this program reads");
    }
    map = MapFile_Read(path, kind);
    if (!map) return Fail("cannot read the map " + path);
    return kExitOk;
}

bool EnsureGuiApplication() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    // Qt allows one application object per process, so an existing non-GUI one cannot be joined by
    // a second.
    if (QCoreApplication::instance()) return false;
    // Fonts need a GUI application; orva-batch never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "orva-batch";
    static char* argv[] = {name, nullptr};
    // The platform's start-up notes are no business of a command-line run.
    QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    qInstallMessageHandler(previous);
    return app != nullptr;
}

}  // namespace orva::batch
