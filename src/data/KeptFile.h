#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>

// A small file of our own kept beside the settings (the session ends waiting to be made, the
// stations that started sessions): one list, {"<name>": [...]}, read whole and replaced
// whole. A file that cannot be taken as it is — unreadable, cut, not what it should hold, a
// link or a folder in its place, larger than this program makes it — is never dropped nor
// written over: it is moved aside under a dated name, unchanged, and the log is told. No
// more than the bound is ever read.
class KeptFile
{
public:
    // How the log names the file and what becomes of its contents.
    struct Texts
    {
        QString file;     // the file, to start a sentence
        QString keptNew;  // what is kept once the file is moved aside
        QString keptNone; // what is kept when it could not be moved
    };

    KeptFile(QString path, QString listName, qint64 maxBytes, Texts texts);

    // Hands each item of the file's list to `take`, which answers why it cannot be read
    // (nothing when it can); with no file nothing is taken. A file that could not be read or
    // parsed whole is moved aside (`movedAside` is set). False when it could not be moved:
    // nothing may be written over it then.
    bool read(const std::function<QString(const QJsonValue&)>& take,
              bool* movedAside = nullptr) const;
    // Puts `list` in the file whole, on the disk when this returns true; no items remove it.
    bool write(const QJsonArray& list) const;

    // What was said about files moved aside since the last call, as lines for a log.
    static QStringList takeNotices();

private:
    bool setAside(const QString& why) const;

    QString m_path;
    QString m_listName;
    qint64 m_maxBytes;
    Texts m_texts;
};
