#pragma once

#include <QDialog>
#include <memory>

class Connection;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Configure Server": the addresses stations may connect from and the port the server
// listens on. Address changes are stored at once and take effect with the next frame; the
// port is stored when the dialog closes and takes effect at the next start.
class frmSetServer : public QDialog
{
    Q_OBJECT
public:
    explicit frmSetServer(QWidget* parent = nullptr);
    ~frmSetServer() override;

    bool AddIP();
    bool RemoveIP();
    bool RemoveAllIP();
    void ClearIPFields();

    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2[4] = {};
    QListWidget* IPList = nullptr;
    QPushButton* Command1[3] = {};

public slots:
    void done(int result) override;

private:
    void reloadList(const QString& select = {});
    bool report(const QString& text);

    std::unique_ptr<Connection> m_db;
};
