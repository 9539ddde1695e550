#include "operators/ui/frmOpWiz.h"

#include "platform/AgentCharacter.h"
#include "platform/HelpAgent.h"
#include "platform/Registry.h"
#include "windows/FixedDialog.h"
#include "windows/Twips.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

frmOpWiz::frmOpWiz(const QString& folder, QWidget* owner, QWidget* parent)
    : QDialog(parent), m_folder(folder), m_owner(owner)
{
    setObjectName(QStringLiteral("frmOpWiz"));
    setWindowTitle(QStringLiteral("Wizard Selection"));
    SetFixedDialogFrame(this);
    setFixedSize(TwipsSize(3825, 1155));

    Label1 = new QLabel(QStringLiteral("Choose one of the wizards to help you:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(TwipsRect(210, 210, 4140, 270));

    // The list is sorted; its text is the choice. The box shows the stored name even when
    // no listed character bears it, so it is editable, but typing into it is swallowed.
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(TwipsRect(225, 570, 2175, 315));
    Combo1->setToolTip(QStringLiteral("All available wizards are listed here."));
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->lineEdit()->setReadOnly(true);
    Combo1->installEventFilter(this);
    Combo1->lineEdit()->installEventFilter(this);

    Command1 = new QPushButton(QStringLiteral("&Use"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(TwipsRect(2715, 570, 870, 315));
    Command1->setToolTip(QStringLiteral("Use wizard"));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &frmOpWiz::Command1_Click);

    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.left() + (s.width() - width()) / 2, s.top() + (s.height() - height()) / 2);
    }
    Combo1->addItems(ListCharacters(m_folder));
    Combo1->setEditText(
        GetRegText(kRegOption, QStringLiteral("AgentName"), QStringLiteral("Merlin")));
}

frmOpWiz::~frmOpWiz()
{
    AgentRestPose();
}

bool frmOpWiz::eventFilter(QObject* watched, QEvent* event)
{
    // A name is picked from the list: character keys change nothing.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->text().isEmpty() && key->text().at(0).isPrint())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmOpWiz::Command1_Click()
{
    AgentState& agent = Agent();
    if (!agent.agentOff)
        AgentGoodbye();
    const QString name = Combo1->currentText();
    // The choice is stored before loading, so a character that cannot be loaded now is
    // tried again at the next start.
    SetRegValue(kRegOption, QStringLiteral("AgentName"), name, REG_SZ);
    agent.agentCharacter = name;
    LoadAgent(m_owner ? m_owner->frameGeometry() : frameGeometry());
    AgentSay(QStringLiteral("Hi there! Nice to meet u. I am ") + agent.agentCharacter +
                 QStringLiteral("."),
             QStringLiteral("Introduction"), QStringLiteral("Greet"), false, false, false, false);
}
