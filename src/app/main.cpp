#include "platform/ui/MessageBoxPrompter.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MessageBoxPrompter prompter;
    Prompter::setInstance(&prompter);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("KOV"));
    w.show();
    return app.exec();
}
