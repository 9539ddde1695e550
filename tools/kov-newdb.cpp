// Makes a new café database file for an installation.
//   kov-newdb FILE      reads the supervisor's password as one line from standard input
//                       (an empty line keeps the built-in first password, which the first
//                       login then has changed)
//   kov-newdb --where   prints the database file the counter opens
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "data/Schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1 || args[0] == QLatin1String("--help")) {
        err << "usage: kov-newdb FILE | kov-newdb --where\n";
        return 2;
    }
    if (args[0] == QLatin1String("--where")) {
        out << DatabaseFile() << "\n";
        return 0;
    }
    const QString file = args[0];
    if (QFileInfo::exists(file)) {
        err << "kov-newdb: " << file << " already exists; it is left as it is.\n";
        return 1;
    }
    QTextStream in(stdin);
    QString password = in.readLine();
    if (password.endsWith(QLatin1Char('\r')))
        password.chop(1);
    if (password.isEmpty())
        password = BuiltInSuperPass();
    try {
        CreateDatabaseFile(file, DatabaseKey(), password);
    } catch (const DbError& e) {
        err << "kov-newdb: " << e.text() << "\n";
        return 1;
    }
    out << "Created " << file << "\n";
    return 0;
}
