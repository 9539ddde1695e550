#include "app/AppGlobals.h"
#include "app/frmMain.h"
#include "platform/ui/MessageBoxPrompter.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MessageBoxPrompter prompter;
    Prompter::setInstance(&prompter);
    MainForm = new frmMain;
    MainForm->Load();
    if (QuitFlag)
        return 0;
    MainForm->show();
    return app.exec();
}
