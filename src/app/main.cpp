#include "foundation/session.h"
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitApplicationDefaults();
    return StartProgram();
}
