/*
 * Builds and runs the modal Database Options dialog. The constructor lays out two framed groups
 * and loads the stored options into them. It connects the scroll bar only after that, so loading
 * does not count as a change. The Browse buttons go through GetFileSpecs, which puts a path from a
 * file dialog or a set chooser into m_chosen, and Browse turns that path into a folder. Check
 * boxes are written at each click, while the folders and the backup period are written together by
 * SaveSettings when unload runs on close or done, once only.
 */
#include "app/ui/frmOpDB.h"

#include "app/DatabaseOptions.h"
#include "app/OperatorLog.h"
#include "app/ui/DatabaseRestore.h"
#include "app/ui/ShellRoutines.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/WindowRegistry.h"
#include "platform/ui/WindowShape.h"
#include "windows/FixedDialog.h"
#include "windows/MainServices.h"
#include "windows/Twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

namespace {
// A function-local static, so a chooser set by SetFileChooser before any dialog exists is kept for
// every later dialog. While it holds no target, the real file dialog is used.
frmOpDB::FileChooser& fileChooser()
{
    static frmOpDB::FileChooser chooser;
    return chooser;
}

// Returns the one chosen path, or an empty string when the dialog is cancelled or gives no file.
// Saving accepts any name; opening accepts only an existing file.
QString runFileDialog(QWidget* parent, const frmOpDB::FileRequest& r)
{
    QFileDialog dialog(parent, r.title, r.folder, r.filter);
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The user decides about an existing file below: it is taken, never written over.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!r.fileName.isEmpty())
        dialog.selectFile(r.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void reportError(const QString& text, const QString& title)
{
    AgentSay(text, title, QStringLiteral("Alert"), false, true, false, true);
}

const QString kAccessError = QStringLiteral("Access Error");
const QString kRetry = QStringLiteral("File not found or sharing violation. Please retry!");

// True only for an existing folder with at least one file in it. An empty or missing folder sends
// the dialog to the data path instead.
bool holdsAnyFile(const QString& folder)
{
    return QFileInfo(folder).isDir() && !QDir(folder).entryList(QDir::Files).isEmpty();
}
} // namespace

void frmOpDB::SetFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

frmOpDB::frmOpDB(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOpDB"));
    setWindowTitle(QStringLiteral("Database Options"));
    SetFixedDialogFrame(this);
    setModal(true);
    setFixedSize(TwipsSize(5490, 4125));
    WindowRegistry::add(this);

    QFont bold = font();
    bold.setBold(true);
    // Explicitly plain, so the controls do not take the bold of their frame.
    QFont plain = font();
    plain.setBold(false);
    Frame1 = new QGroupBox(QStringLiteral("Database Directory"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(120, 60, 5250, 2220));
    Frame2 = new QGroupBox(QStringLiteral("Database Control"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(TwipsRect(120, 2340, 5250, 1680));
    // The titles are bold; the controls inside keep the window's font.
    Frame1->setFont(bold);
    Frame2->setFont(bold);

    // Two rows, 660 apart: labels at 300 and 960, each with its read-only path box 270 below it
    // and its Browse button beside the box.
    const char* labels[] = {"Database Path:", "Backup Path:"};
    const char* tips[] = {"This file called \"KOV.MDB\".", "This file called \"BACKUP.MDB\"."};
    for (int i = 0; i < 2; ++i) {
        const int top = 300 + i * 660;
        Label1[i] = new QLabel(QLatin1String(labels[i]), Frame1);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1[i]->setGeometry(TwipsRect(180, top, 1500, 255));
        Text1[i] = new QLineEdit(Frame1);
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        Text1[i]->setReadOnly(true);
        Text1[i]->setToolTip(QLatin1String(tips[i]));
        Text1[i]->setGeometry(TwipsRect(180, top + 270, 3840, 315));
        Command1[i] = new QPushButton(QStringLiteral("Browse"), Frame1);
        Command1[i]->setGeometry(TwipsRect(4110, top + 250, 960, 360));
    }
    Command1[2] = new QPushButton(QStringLiteral("&Backup"), Frame1);
    Command1[3] = new QPushButton(QStringLiteral("&Restore"), Frame1);
    Command1[3]->setToolTip(QStringLiteral("Restore database from previous update."));
    Command1[4] = new QPushButton(QStringLiteral("&Empty Log"), Frame1);
    Command1[4]->setToolTip(QStringLiteral("Empty the user logs."));
    for (int i = 2; i < 5; ++i)
        Command1[i]->setGeometry(TwipsRect(180 + (i - 2) * 1650, 1620, 1560, 420));
    // Every button index reaches Command1_Click. autoDefault is off, so a focused button does not
    // take Enter. Only Browse for the database path (index 0) is the default.
    for (int i = 0; i < 5; ++i) {
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        Command1[i]->setFont(plain);
        Command1[i]->setAutoDefault(false);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    Command1[0]->setDefault(true);
    for (QWidget* w : {static_cast<QWidget*>(Label1[0]), static_cast<QWidget*>(Label1[1]),
                       static_cast<QWidget*>(Text1[0]), static_cast<QWidget*>(Text1[1])})
        w->setFont(plain);

    const char* checks[] = {"Auto backup database for every", "Prompt for updating process.",
                            "Prompt for deleting process."};
    for (int i = 0; i < 3; ++i) {
        Check1[i] = new QCheckBox(QLatin1String(checks[i]), Frame2);
        Check1[i]->setObjectName(QStringLiteral("Check1_%1").arg(i));
        Check1[i]->setFont(plain);
        Check1[i]->setGeometry(TwipsRect(180, 360 + i * 420, i == 0 ? 2880 : 4800, 300));
        // A click writes at once; loading the window sets the boxes without writing.
        connect(Check1[i], &QCheckBox::clicked, this, [this, i] { Check1_Click(i); });
    }
    Text2 = new QLineEdit(Frame2);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setReadOnly(true);
    Text2->setAlignment(Qt::AlignRight);
    Text2->setFont(plain);
    Text2->setGeometry(TwipsRect(3090, 345, 600, 330));
    VScroll1 = new QScrollBar(Qt::Vertical, Frame2);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setRange(1, 365);
    VScroll1->setInvertedAppearance(true); // the upper arrow counts up
    VScroll1->setInvertedControls(true);
    VScroll1->setGeometry(TwipsRect(3695, 345, 255, 330));
    Label2 = new QLabel(QStringLiteral("day(s)."), Frame2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(plain);
    Label2->setGeometry(TwipsRect(4040, 375, 900, 285));

    // Loading: every failing step is skipped.
    try {
        const DatabaseOptionValues v = ReadDatabaseOptions();
        Text1[0]->setText(v.databaseFolder);
        Text1[1]->setText(v.backupFolder);
        // Stored periods outside 1..365 are pulled in for the scroll bar: 0 shows as 1, and 400
        // shows as 365.
        const int period = std::clamp(v.backupPeriod, 1, 365);
        VScroll1->setValue(period);
        Text2->setText(QString::number(v.backupPeriod));
        SetCheck(Check1[0], v.autoBackup);
        SetCheck(Check1[1], v.promptUpd);
        SetCheck(Check1[2], v.promptDel);
    } catch (const std::exception& e) {
        qWarning("database options: %s", e.what());
    }
    // Connected after loading, so setting the stored value above neither rewrites Text2 nor marks
    // a change. From here on, each scroll updates the box and makes unload show the restart
    // notice.
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int value) {
        Text2->setText(QString::number(value));
        m_changed = true;
    });
    CenterOnScreen(this, screen());
}

frmOpDB::~frmOpDB()
{
    WindowRegistry::remove(this);
}

// Writes the clicked box at once under AutoBackup, PromptUpd or PromptDel; index is 0..2 as wired
// in the constructor.
void frmOpDB::Check1_Click(int index)
{
    static const char* names[] = {"AutoBackup", "PromptUpd", "PromptDel"};
    SetRegValue(kRegDatabase, QLatin1String(names[index]), GetCheck(Check1[index]), REG_DWORD);
    // Switching auto backup also stores the period that Text2 shows at that moment.
    if (index == 0)
        SetRegValue(kRegDatabase, QStringLiteral("BackupPeriod"), Text2->text().toInt(), REG_DWORD);
}

// m_chosen is cleared first so that a path from an earlier browse never lingers. Indexes 0 and 1
// browse; 2 to 4 act only after a Yes.
void frmOpDB::Command1_Click(int index)
{
    m_chosen.clear();
    switch (index) {
    case 0:
    case 1:
        Browse(index);
        break;
    case 2:
        if (AskYesNo(QStringLiteral("Are you sure to backup the database now?"),
                     QStringLiteral("Backup Confirmation")) == Prompter::Yes)
            BackupNow();
        break;
    case 3:
        if (AskYesNo(QStringLiteral("Are you sure to restore the database now?"),
                     QStringLiteral("Restore Confirmation")) == Prompter::Yes)
            RestoreNow();
        break;
    case 4:
        if (AskYesNo(QStringLiteral("Are you sure to empty the logs now?"),
                     QStringLiteral("Empty Confirmation")) == Prompter::Yes)
            LogOperator(2);
        break;
    }
}

void frmOpDB::Browse(int index)
{
    // Index 0 looks for the database file and index 1 for the backup file. The same index tells
    // GetFileSpecs whether to open (0) or save (1), and the filter offers that one file name.
    const QString name = index == 0 ? kDatabaseFileName : kBackupFileName;
    if (!GetFileSpecs(QStringLiteral("%1 (%1)").arg(name), index)) {
        m_chosen.clear();
        return;
    }
    QString folder;
    // ApplyBrowsedFile reports what kind of file the path is and gives back its folder. Only a
    // database or backup file changes a path box and marks the change.
    switch (ApplyBrowsedFile(m_chosen, folder)) {
    case BrowsedFile::NotMdb:
        AgentSay(QStringLiteral("Please select a correct .MDB file."), kAccessError,
                 QStringLiteral("Explain"), false, true, false, true);
        break;
    case BrowsedFile::Database:
        Text1[0]->setText(folder);
        m_changed = true;
        break;
    case BrowsedFile::Backup:
        Text1[1]->setText(folder);
        m_changed = true;
        break;
    case BrowsedFile::Other:
        break;
    }
    // The path is dropped in every outcome, so chosenPath is empty once Browse returns.
    m_chosen.clear();
}

// Builds the request from BrowseType, asks the chooser or the dialog, and keeps the answer in
// m_chosen on success. Failures caught below all show the same retry message and return false.
bool frmOpDB::GetFileSpecs(const QString& strFilter, int BrowseType)
{
    try {
        FileRequest r;
        r.filter = strFilter;
        r.save = BrowseType != 0;
        if (r.save) {
            r.title = QStringLiteral("Backup Database");
            r.folder = OptionsBackupFolder();
            r.fileName = kBackupFileName;
        } else {
            r.title = QStringLiteral("Open Database");
            r.folder = OptionsDatabaseFolder();
        }
        // Example: a backup folder holding no files makes the dialog start in the data path.
        if (!holdsAnyFile(r.folder))
            r.folder = GetDataPath();
        QString file;
        // Opening repeats the question until the chosen file exists; a save leaves the loop after
        // its first answer.
        do {
            file = fileChooser() ? fileChooser()(r) : runFileDialog(this, r);
            if (file.isEmpty()) // cancelled
                throw DbError(kRetry);
            if (BrowseType == 1) {
                // A target that the check rejects as NoDatabase returns false without the retry
                // message.
                if (PrepareBackupChoice(file) == BackupChoice::NoDatabase)
                    return false;
                break;
            }
        } while (!QFileInfo::exists(file));
        m_chosen = file;
        return true;
    } catch (const std::exception&) {
        // The text is the same for every failure; the exception's own text is not shown.
        reportError(kRetry, kAccessError);
    }
    return false;
}

void frmOpDB::BackupNow()
{
    // The copy goes on off the window's thread; the button waits for it.
    QPointer<QPushButton> button = Command1[2];
    // The QPointer lets the callback skip the button if the dialog and its button are gone before
    // the copy ends. On success the function returns with the button still disabled until the
    // callback runs.
    try {
        button->setEnabled(false);
        StartBackup(OptionsBackupFolder() + kBackupFileName, false,
                    [button](const BackupOutcome& o) {
                        if (button)
                            button->setEnabled(true);
                        // An empty error text means the backup ended well; any other text is shown
                        // as a Database Error.
                        if (!o.error.isEmpty())
                            reportError(o.error, QStringLiteral("Database Error"));
                    });
        return;
    } catch (const DbError& e) {
        reportError(e.text(), QStringLiteral("Database Error"));
    } catch (const std::exception& e) {
        reportError(QString::fromLocal8Bit(e.what()), QStringLiteral("Database Error"));
    }
    // Reached only when starting the backup threw, so the button is usable again after the report.
    button->setEnabled(true);
}

void frmOpDB::RestoreNow()
{
    try {
        RestoreDatabaseNow(OptionsBackupFolder() + kBackupFileName);
    } catch (const std::exception& e) {
        reportError(QString::fromLocal8Bit(e.what()), QStringLiteral("Database Error"));
    }
}

// Collects every control's value into one record so the folders and the period are written
// together. The check boxes are included even though their clicks already wrote them.
void frmOpDB::SaveSettings()
{
    DatabaseOptionValues v;
    v.autoBackup = GetCheck(Check1[0]);
    v.promptUpd = GetCheck(Check1[1]);
    v.promptDel = GetCheck(Check1[2]);
    v.backupPeriod = Text2->text().toInt();
    v.databaseFolder = Text1[0]->text();
    v.backupFolder = Text1[1]->text();
    bool saved = false;
    try {
        saved = SaveDatabaseOptions(v);
    } catch (const std::exception&) {
    }
    // A false result and an exception end in the same message.
    if (!saved)
        reportError(QStringLiteral("Cannot update the changes due to unknown error!"),
                    QStringLiteral("Update Error"));
}

// closeEvent and done both call this, and one closing can pass through both. m_unloaded keeps the
// save and the notice to one run.
void frmOpDB::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    SaveSettings();
    // Only a browsed folder or a moved scroll bar sets m_changed. Check box clicks do not, so they
    // bring no restart notice.
    if (m_changed)
        AgentSay(QStringLiteral("Any change on the setting will be done after restarting the "
                                "program."),
                 QStringLiteral("Setting Information"), QStringLiteral("Pleased"), false, false,
                 false, true);
}

void frmOpDB::closeEvent(QCloseEvent* event)
{
    unload();
    QDialog::closeEvent(event);
}

void frmOpDB::done(int result)
{
    unload();
    QDialog::done(result);
}
