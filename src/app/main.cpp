/*
 * Makes the application object and returns RunProgram's result as the process's exit code.
 */
#include "app/ui/ProgramRun.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return RunProgram(app);
}
