/*
 * Builds the batch-run bar as one row of labels and three combo boxes that read as a sentence, and
 * fills the lists once in the constructor. Run hands the chosen target, command line and closing
 * word to RunBatch; a non-empty text back is a refusal shown by the help agent. Return, Enter and
 * Escape close the bar, and closing hides the parent pane as well. The widget is deleted on close,
 * so its lists are read again only when a new bar is built.
 */
#include "server/ui/frmRunBatch.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/ResourceStrings.h"
#include "server/ActiveServer.h"
#include "server/BatchRun.h"
#include "windows/EntryFilter.h"
#include "windows/LocalizeForm.h"
#include "windows/RunReported.h"
#include "windows/Twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {
QString resString(int number, const char* fallback)
{
    // The resource text when LoadResString finds one for the number, else the given English word.
    return LoadResString(number).value_or(QString::fromLatin1(fallback));
}
} // namespace

frmRunBatch::frmRunBatch(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmRunBatch"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(TwipsSize(7980, 495));
    setMinimumHeight(Twips(495));

    // A sentence from left to right; the boxes share what the pane's width leaves.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Twips(90), Twips(90), Twips(90), Twips(90));
    row->setSpacing(Twips(60));
    auto label = [this, row](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        row->addWidget(l);
    };
    auto combo = [this, row](const char* name, int twips, int stretch) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        // The minimum width is half the designed width, e.g. Twips(2010) / 2 for the command box;
        // the stretch factors 3, 2 and 1 then share the spare width among command, target and
        // word.
        c->setMinimumWidth(Twips(twips) / 2);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        row->addWidget(c, stretch);
        return c;
    };
    label("Label1", QStringLiteral("Run:"));
    Combo3 = combo("Combo3", 2010, 3);
    Combo3->setEditable(true);
    // The command may be typed freely, but typed text is not added to the list.
    Combo3->setInsertPolicy(QComboBox::NoInsert);
    label("Label3", QStringLiteral("on"));
    Combo1 = combo("Combo1", 1305, 2);
    EntryFilter::apply(Combo1, EntryFilter::Keys::None);
    label("Label2", QStringLiteral("before"));
    Combo2 = combo("Combo2", 1155, 1);
    EntryFilter::apply(Combo2, EntryFilter::Keys::None);

    cmdRun = new QPushButton(QStringLiteral("R&un"), this);
    cmdRun->setObjectName(QStringLiteral("cmdRun"));
    cmdRun->setProperty("tag", QStringLiteral("1091"));
    cmdRun->setAutoDefault(false);
    row->addWidget(cmdRun);
    cmdClose = new QPushButton(QStringLiteral("Cl&ose"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setProperty("tag", QStringLiteral("1046"));
    cmdClose->setAutoDefault(false);
    row->addWidget(cmdClose);
    connect(cmdRun, &QPushButton::clicked, this, &frmRunBatch::cmdRun_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

    LocalizeForm(this);
    // The lists are filled once, in this order.
    Combo3->clear();
    Combo3->addItems(ReadRunList(GetAppPath() + QStringLiteral("RunList.TXT")));
    // No entry starts chosen and the edit line is emptied, so the bar opens with no command shown.
    Combo3->setCurrentIndex(-1);
    Combo3->setEditText(QString());
    Combo1->clear();
    const QString all = resString(1094, "All");
    // The database is opened only for this read, and the step runs through RunReported.
    RunReported([&] {
        auto db = OpenDatabase();
        Combo1->addItems(ReadBatchTargets(*db, all));
    });
    // When the read added nothing, the resource "All" entry is still offered, so the target list
    // is not left empty.
    if (Combo1->count() == 0)
        Combo1->addItem(all);
    Combo1->setCurrentIndex(-1);
    Combo2->clear();
    Combo2->addItems({resString(1098, "Stay"), resString(1095, "Free"), resString(1096, "Restart"),
                      resString(1097, "Shutdown")});
    Combo2->setCurrentIndex(-1);
}

void frmRunBatch::cmdRun_Click()
{
    // RunBatch gets the station server currently registered as active; an empty result means the
    // batch was accepted, anything else is the reason it was refused.
    const QString refusal = RunBatch(ActiveStationServer(), Combo1->currentText(),
                                     Combo3->currentText(), Combo2->currentText());
    if (!refusal.isEmpty())
        AgentSay(refusal, QStringLiteral("Input Error"), QStringLiteral("Alert"), false, true, true,
                 true);
}

void frmRunBatch::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape press Close, the bar's default and cancel button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        // Closing goes through closeEvent, which hides the pane too.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmRunBatch::closeEvent(QCloseEvent* event)
{
    // The pane holding the bar is hidden with it; WA_DeleteOnClose then deletes the bar itself.
    if (QWidget* pane = parentWidget())
        pane->hide();
    AgentRestPose();
    QWidget::closeEvent(event);
}
