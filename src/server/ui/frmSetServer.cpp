/*
 * Builds the fixed-size Configure Server dialog by absolute twips placement: a port box, four
 * octet boxes beside a column of Add, Remove and Remove All, and the list of allowed addresses.
 * One database connection is opened in the constructor and shared by every list change; each
 * change is written at once and followed by reloadList, which reads the list back from the
 * database. Failures go through report, which shows them and returns false so a handler can return
 * its result directly. Closing goes through done, which validates and stores the port and keeps
 * the dialog open when the port text is refused.
 */
#include "server/ui/frmSetServer.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "operators/CurrentOperator.h"
#include "platform/HelpAgent.h"
#include "platform/Prompter.h"
#include "platform/ui/WindowShape.h"
#include "server/AllowedAddresses.h"
#include "server/ServerSettings.h"
#include "windows/EntryFilter.h"
#include "windows/FixedDialog.h"
#include "windows/LocalizeForm.h"
#include "windows/MainServices.h"
#include "windows/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

frmSetServer::frmSetServer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetServer"));
    setWindowTitle(QStringLiteral("Configure Server"));
    SetFixedDialogFrame(this);
    // The dialog is the designed 3705 twips tall less 400 twips.
    setFixedSize(TwipsSize(4485, 3705) - QSize(0, Twips(400)));

    auto label = [this](int index, const QString& text, const QRect& place) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QStringLiteral("Label1_%1").arg(index));
        l->setGeometry(place);
        return l;
    };
    label(0, QStringLiteral("Port:"), TwipsRect(270, 300, 630, 240));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(775, 255, 1275, 315));
    Text1->setAlignment(Qt::AlignRight);
    EntryFilter::apply(Text1, EntryFilter::Keys::Digits, EntryFilter::Select::All,
                       EntryFilter::Leave::ZeroWhenEmpty, 9);

    label(1, QStringLiteral("Remote IP:"), TwipsRect(270, 720, 1020, 240));
    const int lefts[4] = {270, 935, 1600, 2265};
    for (int i = 0; i < 4; ++i) {
        Text2[i] = new QLineEdit(QStringLiteral("0"), this);
        Text2[i]->setObjectName(QStringLiteral("Text2_%1").arg(i));
        Text2[i]->setGeometry(TwipsRect(lefts[i], 975, 450, 315));
        Text2[i]->setAlignment(Qt::AlignRight);
        EntryFilter::apply(Text2[i], EntryFilter::Keys::Digits, EntryFilter::Select::All,
                           EntryFilter::Leave::ZeroWhenEmpty, 3);
        // Written as the number it is: 007 becomes 7.
        connect(Text2[i], &QLineEdit::editingFinished, this, [box = Text2[i]] {
            // Text that does not parse as a number is left as typed; ComposeIPAddress judges it
            // when Add is pressed.
            bool ok = false;
            const int n = box->text().toInt(&ok);
            if (ok)
                box->setText(QString::number(n));
        });
    }
    const int dots[3] = {795, 1470, 2130};
    for (int i = 0; i < 3; ++i) {
        QLabel* dot = label(2 + i, QStringLiteral("."), TwipsRect(dots[i], 1080, 120, 240));
        dot->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    }

    IPList = new QListWidget(this);
    IPList->setObjectName(QStringLiteral("IPList"));
    IPList->setGeometry(TwipsRect(270, 1470, 2445, 1610));

    const struct
    {
        int top;
        const char* text;
        int tag;
    } buttons[] = {{960, "&Add", 1060}, {1560, "&Remove", 1061}, {2160, "Re&move All", 1067}};
    for (int i = 0; i < 3; ++i) {
        Command1[i] = new QPushButton(QString::fromLatin1(buttons[i].text), this);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        Command1[i]->setProperty("tag", QString::number(buttons[i].tag));
        Command1[i]->setGeometry(TwipsRect(2925, buttons[i].top, 1335, 375));
        // Auto-default is off, so Enter does not press one of these buttons just because it has
        // the focus.
        Command1[i]->setAutoDefault(false);
    }
    connect(Command1[0], &QPushButton::clicked, this, &frmSetServer::AddIP);
    connect(Command1[1], &QPushButton::clicked, this, &frmSetServer::RemoveIP);
    connect(Command1[2], &QPushButton::clicked, this, &frmSetServer::RemoveAllIP);

    LocalizeForm(this);
    CenterOnScreen(this, nullptr);
    // A failed open leaves m_db null: the list stays empty, Add reports that the database cannot
    // be opened, and the two removals do nothing.
    try {
        m_db = OpenDatabase();
    } catch (const std::exception& e) {
        qWarning("server configuration: %s", e.what());
    }
    reloadList();
    Text1->setText(QString::number(GetListenPort()));
}

frmSetServer::~frmSetServer() = default;

void frmSetServer::reloadList(const QString& select)
{
    // The list is cleared first, so with no connection or a failed read it shows nothing rather
    // than stale entries.
    IPList->clear();
    if (!m_db)
        return;
    try {
        IPList->addItems(ReadAllowedIPs(*m_db));
    } catch (const DbError& e) {
        qWarning("server configuration: %s", qPrintable(e.text()));
    }
    // After an add, the new address is selected again by exact text match; when it is not found
    // nothing is selected.
    if (!select.isEmpty()) {
        const auto found = IPList->findItems(select, Qt::MatchExactly);
        if (!found.isEmpty())
            IPList->setCurrentItem(found.first());
    }
}

bool frmSetServer::report(const QString& text)
{
    AgentSay(text, QStringLiteral("Error Result"), QStringLiteral("Alert"), false, true, false,
             true);
    // Always false, so a handler can end with return report(...) as its failure result.
    return false;
}

void frmSetServer::ClearIPFields()
{
    for (QLineEdit* box : Text2)
        box->setText(QStringLiteral("0"));
}

bool frmSetServer::AddIP()
{
    QStringList parts;
    for (QLineEdit* box : Text2)
        parts << box->text();
    QString error;
    // The four octet texts go to ComposeIPAddress, which returns the address or fills error.
    const std::optional<QString> address = ComposeIPAddress(parts, error);
    // The boxes are reset to 0 before the result is checked, so they are cleared on success and
    // failure alike.
    ClearIPFields();
    if (!address)
        return report(error);
    try {
        if (!m_db)
            throw DbError(QStringLiteral("The database cannot be opened."));
        // An empty refusal means the address was stored; a refusal is reported without reloading
        // the list.
        const QString refusal = AddAllowedIP(*m_db, *address);
        if (!refusal.isEmpty())
            return report(refusal);
    } catch (const DbError& e) {
        // On a database error the list is read back first, so it shows what is stored before the
        // error appears.
        reloadList();
        return report(e.text());
    }
    reloadList(*address);
    return true;
}

bool frmSetServer::RemoveIP()
{
    QListWidgetItem* item = IPList->currentItem();
    // A current item can remain after its selection is cleared, so an unselected item is not
    // removed; having nothing to do counts as success.
    if (!item || !item->isSelected() || !m_db)
        return true;
    try {
        RemoveAllowedIP(*m_db, item->text());
    } catch (const DbError& e) {
        reloadList();
        return report(e.text());
    }
    reloadList();
    return true;
}

bool frmSetServer::RemoveAllIP()
{
    if (IPList->count() == 0 || !m_db)
        return true;
    // Any answer but Yes cancels without touching the database.
    if (AskYesNo(QStringLiteral("Are you sure to remove all the IP addresses? No station can "
                                "connect until addresses are added again."),
                 QStringLiteral("Remove Confirmation")) != Prompter::Yes)
        return true;
    try {
        // The progress scope lives inside the try block, so it ends before the list is reloaded or
        // an error is reported, also when the delete throws.
        ProgressScope progress(QStringLiteral("Deleting"));
        RemoveAllAllowedIPs(*m_db, [&progress](int percent) { progress.set(percent); });
    } catch (const DbError& e) {
        reloadList();
        return report(e.text());
    }
    reloadList();
    return true;
}

void frmSetServer::done(int result)
{
    // The port is stored when the dialog closes; a port no listener can use is refused and
    // the dialog stays open to mend it.
    QString error;
    // ParsePortText decides which port texts are usable and fills error otherwise.
    const std::optional<int> port = ParsePortText(Text1->text(), error);
    if (!port) {
        report(error);
        Text1->setFocus();
        Text1->selectAll();
        // Returning without calling QDialog::done is what keeps the dialog open.
        return;
    }
    SetListenPort(*port);
    // The shared connection is released before the dialog finishes, since each address change was
    // already written when it was made.
    m_db.reset();
    AgentRestPose();
    QDialog::done(result);
}
