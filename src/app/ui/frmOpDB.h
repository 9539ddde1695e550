#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

// "Database Options": the folders of the database and its backup, a backup or restore by
// hand, emptying the operator log, the automatic backup and the table windows' prompts.
class frmOpDB : public QDialog
{
    Q_OBJECT
public:
    explicit frmOpDB(QWidget* parent = nullptr);
    ~frmOpDB() override;

    // What the file dialog is asked; tests answer it without a dialog.
    struct FileRequest
    {
        QString title;
        QString folder;
        QString fileName;
        QString filter;
        bool save = false;
    };
    using FileChooser = std::function<QString(const FileRequest&)>;
    static void SetFileChooser(FileChooser chooser);

    // True when a file was chosen; it is then held as the chosen path.
    bool GetFileSpecs(const QString& strFilter, int BrowseType);
    QString chosenPath() const { return m_chosen; }

    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLabel* Label1[2] = {};
    QLineEdit* Text1[2] = {};
    QPushButton* Command1[5] = {};
    QCheckBox* Check1[3] = {};
    QLineEdit* Text2 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QLabel* Label2 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void Command1_Click(int index);
    void Check1_Click(int index);
    void Browse(int index);
    void BackupNow();
    void RestoreNow();
    void SaveSettings();
    void unload();

    QString m_chosen;
    bool m_changed = false;
    bool m_unloaded = false;
};
