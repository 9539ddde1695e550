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
#include "windows/Twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {
QString resString(int number, const char* fallback)
{
    return LoadResString(number).value_or(QString::fromLatin1(fallback));
}
} // namespace

frmRunBatch::frmRunBatch(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmRunBatch"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(TwipsSize(7980, 495));
    setMinimumHeight(Twips(495));

    auto label = [this](const char* name, const QString& text, const QRect& place) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(place);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    };
    label("Label1", QStringLiteral("Run:"), TwipsRect(90, 105, 615, 315));
    Combo3 = new QComboBox(this);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    Combo3->setEditable(true);
    Combo3->setInsertPolicy(QComboBox::NoInsert);
    Combo3->setGeometry(TwipsRect(570, 105, 2010, 315));
    label("Label3", QStringLiteral("on"), TwipsRect(2640, 105, 360, 315));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(TwipsRect(2985, 105, 1305, 315));
    EntryFilter::apply(Combo1, EntryFilter::Keys::None);
    label("Label2", QStringLiteral("before"), TwipsRect(4380, 105, 960, 315));
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setGeometry(TwipsRect(4950, 105, 1155, 315));
    EntryFilter::apply(Combo2, EntryFilter::Keys::None);

    cmdRun = new QPushButton(QStringLiteral("R&un"), this);
    cmdRun->setObjectName(QStringLiteral("cmdRun"));
    cmdRun->setProperty("tag", QStringLiteral("1091"));
    cmdRun->setGeometry(TwipsRect(6180, 105, 810, 315));
    cmdRun->setAutoDefault(false);
    cmdClose = new QPushButton(QStringLiteral("Cl&ose"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setProperty("tag", QStringLiteral("1046"));
    cmdClose->setGeometry(TwipsRect(7080, 105, 810, 315));
    cmdClose->setAutoDefault(false);
    connect(cmdRun, &QPushButton::clicked, this, &frmRunBatch::cmdRun_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

    LocalizeForm(this);
    // The lists are filled once, in this order.
    Combo3->clear();
    Combo3->addItems(ReadRunList(GetAppPath() + QStringLiteral("RunList.TXT")));
    Combo3->setCurrentIndex(-1);
    Combo3->setEditText(QString());
    Combo1->clear();
    const QString all = resString(1094, "All");
    try {
        auto db = OpenDatabase();
        Combo1->addItems(ReadBatchTargets(*db, all));
    } catch (const std::exception& e) {
        if (Combo1->count() == 0)
            Combo1->addItem(all);
        ShowErrorResult(QString::fromLocal8Bit(e.what()));
    }
    Combo1->setCurrentIndex(-1);
    Combo2->clear();
    Combo2->addItems({resString(1098, "Stay"), resString(1095, "Free"), resString(1096, "Restart"),
                      resString(1097, "Shutdown")});
    Combo2->setCurrentIndex(-1);
}

void frmRunBatch::cmdRun_Click()
{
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
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmRunBatch::closeEvent(QCloseEvent* event)
{
    if (QWidget* pane = parentWidget())
        pane->hide();
    AgentRestPose();
    QWidget::closeEvent(event);
}
