/*
 * Looks up numbered texts in a table that is built into the program's resources and read once, on
 * first use.
 */
#include "platform/ResourceStrings.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

namespace {
// The table ships as resources/strings.txt: a number, one tab, the text.
const QHash<int, QString>& table()
{
    // The lambda runs once; if the resource cannot be opened, the table stays empty for the whole
    // run and every lookup misses.
    static const QHash<int, QString> strings = [] {
        QHash<int, QString> t;
        QFile f(QStringLiteral(":/kov/strings.txt"));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return t;
        QTextStream in(&f);
        in.setEncoding(QStringConverter::Utf8);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            const int tab = line.indexOf(QLatin1Char('\t'));
            // A line with no tab, or with the tab first, has no number and is skipped; a later
            // line with the same number replaces the earlier one.
            if (tab <= 0)
                continue;
            bool ok = false;
            const int n = line.left(tab).toInt(&ok);
            if (ok)
                t.insert(n, line.mid(tab + 1));
        }
        return t;
    }();
    return strings;
}
} // namespace

std::optional<QString> LoadResString(int number)
{
    const auto& t = table();
    const auto it = t.constFind(number);
    // An unknown number gives no value, which differs from an empty text stored under that number.
    if (it == t.constEnd())
        return std::nullopt;
    return *it;
}
