#pragma once

#include "windows/WindowWait.h"

#include <QDialog>
#include <memory>

class Connection;
class LoginLogic;
class QLabel;
class QLineEdit;
class QPushButton;

// "Login Authentication": the supervisor or an operator logs in at the counter. The window
// is modal in use; tests show it, fill it in and press its buttons.
class frmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit frmLogin(QWidget* parent = nullptr);
    ~frmLogin() override;

    // The load: nobody logged in, idle lock off, texts, centred and on top, the window's
    // connection and the supervisor's account, the agent's question.
    void Load();

    bool OK = false; // true after a successful login

    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    // A refused login says so here, in the window itself, until the user types again.
    QLabel* lblMessage = nullptr;

public slots:
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onOK();
    void onCancel();
    void unload();

    std::unique_ptr<Connection> m_db;
    std::unique_ptr<LoginLogic> m_logic;
    // The password's check, on a worker while the window waits.
    WindowWait m_wait{this};
    bool m_unloaded = false;
};
