/*
 * Shows the Tip of the Day dialog. The constructor builds the white panel and the buttons, reads
 * the show-at-startup flag and loads the tips, showing a first one. Next Tip picks another tip at
 * random. The check box writes the flag at each click, and done writes it once more and puts the
 * help agent at rest.
 */
#include "app/ui/frmTip.h"

#include "app/TipFile.h"
#include "app/ui/AppGlobals.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/WindowRegistry.h"
#include "platform/ui/WindowShape.h"
#include "windows/FixedDialog.h"
#include "windows/LocalizeForm.h"
#include "windows/Twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRandomGenerator>

namespace {
// The white panel with a small lamp in its top-left corner.
class TipPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Draws the lamp in fixed pixels: a yellow bulb 20 across at (6, 6), a grey base just below it
    // and a white arc as its highlight.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF bulb(6, 6, 20, 20);
        p.setPen(QPen(QColor(150, 110, 0), 1.2));
        p.setBrush(QColor(255, 214, 64));
        p.drawEllipse(bulb);
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(QRectF(11, 26, 10, 6));
        p.setPen(QPen(QColor(255, 255, 255), 2));
        p.drawArc(QRectF(10, 10, 10, 10), 100 * 16, 70 * 16);
    }
};
} // namespace

frmTip::frmTip(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTip"));
    setWindowTitle(QStringLiteral("Tip of the Day"));
    SetFixedDialogFrame(this);
    setModal(true);
    setFixedSize(TwipsSize(5415, 3345));
    WindowRegistry::add(this);
    // No control carries a string number; the window's font reaches every control.
    LocalizeForm(this);

    Picture1 = new TipPanel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(TwipsRect(120, 120, 3735, 2715));
    Label1 = new QLabel(QStringLiteral("Did you know..."), Picture1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(TwipsRect(540, 180, 2655, 255));
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.15);
    Label1->setFont(heading);
    lblTipText = new QLabel(Picture1);
    lblTipText->setObjectName(QStringLiteral("lblTipText"));
    lblTipText->setGeometry(TwipsRect(180, 840, 3255, 1635));
    lblTipText->setWordWrap(true);
    lblTipText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLabel* l : {Label1, lblTipText}) {
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
    }

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(TwipsRect(4080, 120, 1215, 375));
    cmdOK->setDefault(true);
    cmdNextTip = new QPushButton(QStringLiteral("&Next Tip"), this);
    cmdNextTip->setObjectName(QStringLiteral("cmdNextTip"));
    cmdNextTip->setGeometry(TwipsRect(4080, 600, 1215, 375));
    cmdNextTip->setAutoDefault(false);
    chkLoadTipsAtStartup = new QCheckBox(QStringLiteral("&Show Tips at Startup"), this);
    chkLoadTipsAtStartup->setObjectName(QStringLiteral("chkLoadTipsAtStartup"));
    chkLoadTipsAtStartup->setGeometry(TwipsRect(120, 2940, 3360, 330));
    // Escape closes the dialog as OK does (QDialog's reject).
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdNextTip, &QPushButton::clicked, this, &frmTip::ShowNextTip);
    connect(chkLoadTipsAtStartup, &QCheckBox::clicked, this, &frmTip::storeFlag);

    // Load: every step ignores its own failure.
    CenterOnScreen(this, screen());
    // Only the low byte of the stored value is used, and the default is 1. The box is ticked only
    // for exactly 1, so 257 ticks it and 2 does not.
    TipOfDayFlag = GetRegNumber(kRegOption, QStringLiteral("TipOfDay"), 1) & 0xFF;
    chkLoadTipsAtStartup->setChecked(TipOfDayFlag == 1);
    // When the file cannot be read, the label shows the notice with CRLF breaks made into plain
    // newlines, while the agent gets the text unchanged.
    if (!LoadTips(GetAppPath() + kTipsFileName)) {
        const QString notice = MissingTipsNotice();
        lblTipText->setText(QString(notice).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        AgentSay(notice, QStringLiteral("Tips & Hints"), QStringLiteral("Suggest"), false, true,
                 false, false);
    }
}

frmTip::~frmTip()
{
    WindowRegistry::remove(this);
}

// m_tips is replaced only when the read succeeds, and a first tip is shown straight away.
bool frmTip::LoadTips(const QString& sFile)
{
    QStringList tips;
    if (!ReadTipsFile(sFile, tips))
        return false;
    m_tips = tips;
    ShowNextTip();
    return true;
}

void frmTip::ShowNextTip()
{
    // PickTip gets a random fraction and the tip count. A result of 0 means there is nothing to
    // show, and the current tip stays.
    const int pick = PickTip(QRandomGenerator::global()->generateDouble(), int(m_tips.size()));
    if (pick == 0)
        return;
    // m_current counts from 1, so tip n is m_tips[n - 1].
    m_current = pick;
    DisplayCurrentTip();
}

void frmTip::DisplayCurrentTip()
{
    // An index outside 1..count, or an empty list, leaves the label as it is.
    if (m_tips.isEmpty() || m_current < 1 || m_current > m_tips.size())
        return;
    lblTipText->setText(m_tips.at(m_current - 1));
    AgentSay(lblTipText->text(), QStringLiteral("Tips & Hints"), QStringLiteral("Explain"), false,
             false, false, false);
}

void frmTip::storeFlag()
{
    // Written at each click and again in done, so the stored flag always follows the box.
    TipOfDayFlag = chkLoadTipsAtStartup->isChecked() ? 1 : 0;
    SetRegValue(kRegOption, QStringLiteral("TipOfDay"), TipOfDayFlag, REG_DWORD);
}

void frmTip::done(int result)
{
    // done can run more than once; the flag is stored and the agent set to rest only the first
    // time.
    if (!m_unloaded) {
        m_unloaded = true;
        storeFlag();
        AgentRestPose();
    }
    QDialog::done(result);
}
