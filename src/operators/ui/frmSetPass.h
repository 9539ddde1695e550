#pragma once

#include "windows/WindowWait.h"

#include <QDialog>
#include <memory>

class Connection;
class PasswordChange;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// "Password Settings": which of one's own two passwords is to be changed.
class frmPassSet : public QDialog
{
    Q_OBJECT
public:
    explicit frmPassSet(QWidget* parent = nullptr);
    void Load();

    QPushButton* Command1 = nullptr;     // the login password
    QPushButton* Command2 = nullptr;     // the idle password
    QPushButton* CancelButton = nullptr; // nothing

public Q_SLOTS:
    void reject() override;
};

// "Set New Password": the old password, the new one twice; the new one's hash replaces the
// stored one of the person logged in. The idle lock rests while it is open.
class frmSetPass : public QDialog
{
    Q_OBJECT
public:
    explicit frmSetPass(QWidget* parent = nullptr);
    ~frmSetPass() override;
    void Load();
    // After Load: the password is still the built-in first one, which is filled in as the
    // old password; a note says why the new one is asked, and the built-in one is refused.
    void ReplaceBuiltIn(const QString& builtIn);

    // Which password the dialog changes: 0 none, 1 the login password, 2 the idle password.
    // Set before the dialog is shown; it keeps its value after the dialog closed.
    static int SetPassType;

    QLineEdit* Text1 = nullptr; // old
    QLineEdit* Text2 = nullptr; // new
    QLineEdit* Text3 = nullptr; // new again
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QLabel* lblNote = nullptr; // only when the built-in password is replaced

public Q_SLOTS:
    void OKButton_Click();
    void done(int result) override;

private:
    void unload();

    std::unique_ptr<Connection> m_db;
    std::unique_ptr<PasswordChange> m_change;
    // The old password's check and the new one's hash, on a worker while the window waits.
    WindowWait m_wait{this};
    bool m_loaded = false;
    bool m_unloaded = false;
    QString m_builtIn;
};

// The Security command: type 0 asks which password first, 1 and 2 go to that password.
void ShowPasswordDialogs(int type, QWidget* owner);
// The supervisor's passwords that are still the built-in first one, replaced one after the
// other (the supervisor logged in); false when the user cancelled one of them.
bool ReplaceBuiltInPasswords(QWidget* owner, bool login, bool idle);
