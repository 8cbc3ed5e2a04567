/*
 * Creates the application, sets its defaults, then returns StartProgram's result as exit code.
 */
#include "foundation/session.h"
#include "foundation/ui/dispatchguard.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    KavrelApplication app(argc, argv);
    InitApplicationDefaults();
    return StartProgram();
}
