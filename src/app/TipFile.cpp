/*
 * Reads the tips file into lines, turns a random number into a tip position, and builds the text
 * shown when the file is missing.
 */
#include "app/TipFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

bool ReadTipsFile(const QString& file, QStringList& tips)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    QFile f(file);
    // The file exists but cannot be opened: this still returns true, with no tips added.
    if (!f.open(QIODevice::ReadOnly))
        return true; // the file is there; it shows no tip
    const QByteArray bytes = f.readAll();
    // The bytes are decoded as UTF-8, and invalid bytes become replacement characters.
    const QString text = QString::fromUtf8(bytes);
    qsizetype start = 0;
    // A final "\n" ends the loop without adding an empty tip, so "a\r\nb\n" gives "a" and "b".
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        QString line = text.mid(start, end - start);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        tips << line;
        start = end + 1;
    }
    return true;
}

int PickTip(double r, int count)
{
    if (count <= 0)
        return 0;
    // For r = 0.999 and count 5, floor(4.995) is 4, plus 1 gives 5. The clamp keeps an r outside
    // [0, 1) within 1..count.
    const int pick = int(std::floor(r * count)) + 1;
    return std::clamp(pick, 1, count);
}

QString MissingTipsNotice()
{
    return QStringLiteral("That the ") + kTipsFileName + QStringLiteral(" file was not found? ") +
           QStringLiteral("\r\n\r\n") + QStringLiteral("Create a text file named ") +
           kTipsFileName + QStringLiteral(" using NotePad with 1 tip per line. ") +
           QStringLiteral("Then place it in the same directory as the application.");
}
