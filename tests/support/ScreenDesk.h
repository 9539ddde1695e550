#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

// What the tests of windows on the screen share: the headless platform given screens of set
// sizes and places, a window that asks for a size of its own, and a settled event queue.

// A window that can be resized and asks for a size of its own.
class SizeableWindow : public QWidget
{
public:
    explicit SizeableWindow(const QSize& size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

inline QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Tells the headless platform, before the application is made, to have these screens (the
// first the primary) and to give its windows a frame. The file is written in `dir`, which
// must outlive the application's start. False when it could not be written.
inline bool UseScreens(const QTemporaryDir& dir, const QList<QRect>& screens)
{
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QStringList entries;
    int n = 0;
    for (const QRect& s : screens)
        entries << QStringLiteral(R"({"name": "Screen%1", "x": %2, "y": %3, "width": %4,
            "height": %5, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})")
                       .arg(++n)
                       .arg(s.x())
                       .arg(s.y())
                       .arg(s.width())
                       .arg(s.height());
    file.write(QStringLiteral(R"({"windowFrameMargins": true, "screens": [%1]})")
                   .arg(entries.join(QStringLiteral(", ")))
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    return true;
}
