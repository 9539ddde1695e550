#pragma once

#include <QString>
#include <QUrl>

// Opens documents and web addresses with the desktop's own handler, as the Windows shell
// would; nothing goes through a command shell. Tests put a recording launcher in place.
class Launcher
{
public:
    virtual ~Launcher() = default;
    // True when the desktop took the address.
    virtual bool openUrl(const QUrl& url) = 0;

    static Launcher& instance();
    static void setInstance(Launcher* launcher);
};

// The desktop's handler (QDesktopServices).
class DesktopLauncher : public Launcher
{
public:
    bool openUrl(const QUrl& url) override;
};

// Opens a local file with its associated program. The result follows the shell's
// convention: above 32 is success, 2 the file was not found, 31 no program is associated
// with it (ShellErrorText gives the message).
int OpenDocument(const QString& path);
