/*
 * Shows the borderless, rounded start-up picture and runs the start-up steps through it. Load
 * fills in the texts and shapes. RunStartup waits briefly for the window and swaps in a Prompter
 * that moves the splash out of the way of messages. It then runs the steps while showStatus and
 * showProgress update the status line and bar, restores the previous Prompter and closes.
 */
#include "app/ui/frmSplash.h"

#include "app/ui/AppGlobals.h"
#include "app/ui/SplashArt.h"
#include "platform/Prompter.h"
#include "platform/WindowRegistry.h"
#include "platform/ui/WindowShape.h"
#include "windows/LocalizeForm.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <algorithm>

namespace {
constexpr int kTwipsPerPixel = 15;
// Integer division drops the remainder: px(9105) is 607 and px(3480) is 232, the fixed window
// size.
int px(int twips)
{
    return twips / kTwipsPerPixel;
}

// The splash stays on top of every window: while a message of the start-up is shown it
// steps aside, so the message is in front and can be read; it comes back when the start
// goes on.
class SplashAside : public Prompter
{
public:
    SplashAside(Prompter& inner, QWidget* splash) : m_inner(inner), m_splash(splash) {}

    // Message and question hide the splash only if it was visible and show it again afterwards, so
    // the topmost window never covers a dialog raised during start-up.
    void message(const QString& text, const QString& title, Icon icon) override
    {
        const bool shown = stepAside();
        m_inner.message(text, title, icon);
        comeBack(shown);
    }
    int question(const QString& text, const QString& title) override
    {
        const bool shown = stepAside();
        const int answer = m_inner.question(text, title);
        comeBack(shown);
        return answer;
    }
    // A notice stays open while the start goes on: the splash makes way for good.
    void notice(const QString& text, const QString& title) override
    {
        stepAside();
        m_inner.notice(text, title);
    }

private:
    bool stepAside()
    {
        // processEvents lets the hide take effect before the inner prompter opens its dialog.
        const bool shown = m_splash->isVisible();
        if (shown) {
            m_splash->hide();
            QCoreApplication::processEvents();
        }
        return shown;
    }
    void comeBack(bool shown)
    {
        // Stays hidden when it was already hidden before the prompt, or when QuitFlag is set.
        if (shown && !QuitFlag)
            m_splash->show();
    }

    Prompter& m_inner;
    QWidget* m_splash;
};
} // namespace

frmSplash::frmSplash(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(px(9105), px(3480));
    m_background = SplashBackground();

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setPixmap(QPixmap::fromImage(SplashBanner()));
    Picture1->setGeometry(QRect(QPoint(px(45), px(45)), QSize(600, 107)));
    Picture2 = new QLabel(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setPixmap(QPixmap::fromImage(SplashLogo()));
    Picture2->setGeometry(QRect(QPoint(px(360), px(1380)), QSize(160, 131)));

    auto* versionCaption = new QLabel(QStringLiteral("Version:"), this);
    versionCaption->setObjectName(QStringLiteral("lblVersionCaption"));
    // The caption ends four pixels left of its value: 260 - 60 = 200, plus 56 wide reaches 256,
    // and lblVersion starts at 260.
    versionCaption->setGeometry(px(3900) - 60, px(2310), 56, px(225) + 2);
    versionCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(px(3900), px(2310), px(4710), px(225) + 2);
    auto* statusCaption = new QLabel(QStringLiteral("Status:"), this);
    statusCaption->setObjectName(QStringLiteral("lblStatusCaption"));
    statusCaption->setGeometry(px(3900) - 60, px(2850), 56, px(270));
    statusCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblWarning = new QLabel(this);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setGeometry(px(3900), px(2850), px(4710), px(270));
    prgStatus = new QProgressBar(this);
    prgStatus->setObjectName(QStringLiteral("prgStatus"));
    // Short of the caption in the picture's lower corner.
    prgStatus->setGeometry(px(3900), px(2850) + px(270) + 2, px(4710) - 90, 8);
    prgStatus->setTextVisible(false);
    prgStatus->hide();
    for (QLabel* l : {versionCaption, lblVersion, statusCaption, lblWarning})
        l->setAttribute(Qt::WA_TranslucentBackground);
    // The standard steps are the default; setSteps can replace them before RunStartup.
    m_steps = StartupSequence::standardSteps();
}

frmSplash::~frmSplash()
{
    WindowRegistry::remove(this);
}

QString frmSplash::VersionText(const QString& version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    QStringList out;
    for (int i = 0; i < 3; ++i)
        out << QString::number(i < parts.size() ? parts[i].toInt() : 0);
    return out.join(QLatin1Char('.'));
}

void frmSplash::Load()
{
    WindowRegistry::add(this);
    // A failure at any step leaves the rest undone and puts an error text in the status line
    // instead.
    try {
        LocalizeForm(this);
        CenterOnScreen(this, screen());
        setMask(RoundRectRegion(size(), 40, 40));
        QFont bold = lblVersion->font();
        bold.setBold(true);
        lblVersion->setFont(bold);
        lblWarning->setFont(bold);
        lblVersion->setText(VersionText(QCoreApplication::applicationVersion()));
        lblWarning->setText(QStringLiteral("Loading in progress ..."));
        for (QLabel* pic : {Picture1, Picture2}) {
            const QRegion shape = RegionFromPicture(pic->pixmap().toImage());
            // A picture whose shape comes back empty keeps its full rectangle.
            if (!shape.isEmpty())
                pic->setMask(shape);
        }
    } catch (...) {
        lblWarning->setText(QStringLiteral("Error occurs when loading ..."));
    }
}

void frmSplash::RunStartup()
{
    // Until the window is up (bounded, so a headless start never waits forever).
    QDeadlineTimer shown(2000);
    while (!isVisible() && !shown.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // aside lives in this stack frame, so the previous Prompter must be back in place before the
    // function returns.
    Prompter& before = Prompter::instance();
    SplashAside aside(before, this);
    Prompter::setInstance(&aside);
    StartupSequence::run(
        m_steps, [this](const QString& status) { showStatus(status); },
        [this](qint64 done, qint64 total) { showProgress(done, total); });
    Prompter::setInstance(&before);
    close();
}

void frmSplash::showStatus(const QString& status)
{
    lblWarning->setText(status);
    // Keeps every announced text in order for announced().
    m_announced << status;
    // Each new step starts with the bar hidden until it reports progress.
    prgStatus->hide();
    // Paint the text before the step's work runs.
    lblWarning->repaint();
    QCoreApplication::processEvents();
}

void frmSplash::showProgress(qint64 done, qint64 total)
{
    if (total <= 0) {
        prgStatus->hide();
        return;
    }
    // In thousandths, so that the bar's range holds any size of work.
    prgStatus->setRange(0, 1000);
    // Example: 3 of 8 gives 3000 / 8 = 375. A done larger than total is held at 1000.
    prgStatus->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
    prgStatus->show();
}

void frmSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The background is stretched over the whole window. The border is drawn one pixel in from the
    // right and bottom edges so it stays inside the window.
    p.drawImage(rect(), m_background);
    p.setPen(QColor(28, 64, 140));
    p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 20, 20);
}
