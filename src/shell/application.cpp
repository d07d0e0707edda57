#include "shell/application.h"

#include <QApplication>
#include <QMainWindow>

namespace orva::shell {

int RunApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow frame;
    frame.setWindowTitle("ORVA");
    frame.show();
    return app.exec();
}

}  // namespace orva::shell
