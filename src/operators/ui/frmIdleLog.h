#pragma once

#include "windows/WindowWait.h"

#include <QDialog>
#include <QPoint>
#include <memory>

class Connection;
class IdleRelogin;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// "Login Authentication" after the idle lock fell: only the operator whose session it is,
// with the idle password, or the supervisor opens it again. It draws its own caption bar
// and cannot be closed, escaped or bypassed without a password.
class frmIdleLog : public QDialog
{
    Q_OBJECT
public:
    explicit frmIdleLog(QWidget* parent = nullptr);
    ~frmIdleLog() override;

    // Texts, centred, the window's connection and the accounts, the agent's request.
    void Load();
    // True once a password opened the lock (CurrentOpCode then names who goes on).
    bool accepted() const { return m_accepted; }

    QWidget* picCaption = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* imgRollup[2] = {};
    QLabel* imgClose[2] = {};
    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* cmdOK = nullptr;

public Q_SLOTS:
    // The unlock attempt: the OK button, Enter, the close image and a close request.
    void cmdOK_Click();
    void done(int result) override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void paintCaption(bool active);
    void rollUp(bool up);
    void unload();

    std::unique_ptr<Connection> m_db;
    std::unique_ptr<IdleRelogin> m_logic;
    // The password's check, on a worker while the window waits.
    WindowWait m_wait;
    bool m_accepted = false;
    bool m_unloaded = false;
    bool m_drag = false;
    QPoint m_ptDrag;
    int m_fullHeight = 0;
};
