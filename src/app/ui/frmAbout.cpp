/*
 * Shows a frameless modal about box with four parts: a black snow area, three green credit lines,
 * a label of memory figures and two picture buttons. Each 20 ms tick of Timer1 moves the flakes
 * and the credits and refreshes the memory figures. SnowArea holds a reference to the dialog's
 * flake array, so tick() only changes m_flakes and asks for a repaint. Each button is a pair of
 * labels, plain and lit, at the same place: the event filter lights one as the pointer comes over
 * it, puts it back when the pointer moves elsewhere, and acts on a release over the lit one.
 * done() stops the timer and rests the agent once, however the box closes.
 */
#include "app/ui/frmAbout.h"

#include "app/ui/AppGlobals.h"
#include "app/ui/frmSplash.h"
#include "app/ui/frmSysInfo.h"
#include "platform/HelpAgent.h"
#include "platform/WindowRegistry.h"
#include "platform/ui/WindowShape.h"
#include "windows/LocalizeForm.h"
#include "windows/Twips.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>

namespace {
// The snow area's size in twips. The flakes are placed and stepped within these bounds, and the
// title credit starts at its lower edge.
constexpr int kSnowWidth = 5820;
constexpr int kSnowHeight = 2910;
const QString kCopyright = QStringLiteral("Copyright (C) 2026 The KOV developers");

double randomNumber()
{
    return QRandomGenerator::global()->generateDouble();
}

// The snow area: black, with the flakes drawn over it.
class SnowArea : public QWidget
{
public:
    // Keeps a reference to the dialog's flakes, not a copy, so each paint shows where the latest
    // tick moved them.
    SnowArea(const std::array<SnowFlake, kSnowFlakes>& flakes, QWidget* parent)
        : QWidget(parent), m_flakes(flakes)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::white);
        p.setBrush(Qt::white);
        for (const SnowFlake& f : m_flakes) {
            // Flake positions and sizes are in twips, and kTwipScale / 15.0 scales them to the
            // widget's pixels. The radius never goes below half a pixel, so the smallest flakes
            // stay visible.
            const double r = std::max(0.5, f.size * kTwipScale / 15.0);
            p.drawEllipse(QPointF(f.x * kTwipScale / 15.0, f.y * kTwipScale / 15.0), r, r);
        }
    }

private:
    const std::array<SnowFlake, kSnowFlakes>& m_flakes;
};

// The pictures of the two buttons, plain and highlighted.
QPixmap buttonPicture(const QString& text, bool highlighted)
{
    // The picture has the same twip size as the labels that show it, so it fills its label
    // exactly.
    const QSize size = TwipsSize(2130, 420);
    QPixmap pix(size);
    pix.fill(Qt::black);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor edge = highlighted ? QColor(0, 255, 0) : QColor(0, 150, 0);
    p.setPen(QPen(edge, highlighted ? 2 : 1));
    p.setBrush(highlighted ? QColor(0, 70, 0) : QColor(15, 15, 15));
    // The rect is inset by one pixel so that the 2-pixel edge of the lit picture is not clipped at
    // the pixmap border.
    p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 8, 8);
    QFont f = p.font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(highlighted ? Qt::white : QColor(0, 220, 0));
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return pix;
}
} // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setFixedSize(TwipsSize(5940, 4350));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setMouseTracking(true);
    WindowRegistry::add(this);
    // No control carries a string number; the window's font reaches every control.
    LocalizeForm(this);

    SnowEffect = new SnowArea(m_flakes, this);
    SnowEffect->setObjectName(QStringLiteral("SnowEffect"));
    SnowEffect->setGeometry(TwipsRect(60, 75, kSnowWidth, kSnowHeight));
    SnowEffect->setMouseTracking(true);
    // Moves over the snow area reach eventFilter, which turns any lit button back to plain.
    SnowEffect->installEventFilter(this);

    // The program's name alone: the main window's caption also carries a maximised child's.
    const QString credits[3] = {ApplicationTitle(),
                                QStringLiteral("Version ") +
                                    frmSplash::VersionText(QCoreApplication::applicationVersion()),
                                kCopyright};
    for (int i = 0; i < 3; ++i) {
        Label1[i] = new QLabel(credits[i], SnowEffect);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1[i]->setAttribute(Qt::WA_TranslucentBackground);
        Label1[i]->setAlignment(Qt::AlignCenter);
        QPalette lp = Label1[i]->palette();
        lp.setColor(QPalette::WindowText, QColor(0, 255, 0));
        Label1[i]->setPalette(lp);
        QFont f = Label1[i]->font();
        f.setBold(true);
        if (i < 2)
            f.setPointSizeF(f.pointSizeF() * 1.2);
        Label1[i]->setFont(f);
        Label1[i]->adjustSize();
    }

    // This text stays only until a tick manages to read the memory status.
    lblDisclaimer = new QLabel(QStringLiteral("Warning: No error found..."), this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setGeometry(TwipsRect(195, 3300, 3375, 855));
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setMouseTracking(true);
    lblDisclaimer->installEventFilter(this);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setBold(true);
    mono.setPointSizeF(font().pointSizeF() * 0.85);
    lblDisclaimer->setFont(mono);
    QPalette dp = lblDisclaimer->palette();
    dp.setColor(QPalette::WindowText, QColor(0, 255, 255));
    lblDisclaimer->setPalette(dp);

    auto picture = [this](const char* name, const QString& text, bool highlighted, QRect r) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setPixmap(buttonPicture(text, highlighted));
        l->setGeometry(r);
        l->setCursor(Qt::PointingHandCursor);
        l->setMouseTracking(true);
        l->installEventFilter(this);
        // Only the plain picture starts visible. Its lit twin lies over the same place and is
        // shown in its stead.
        l->setVisible(!highlighted);
        return l;
    };
    Image1 = picture("Image1", QStringLiteral("Close"), false, TwipsRect(3705, 3240, 2130, 420));
    Image1a = picture("Image1a", QStringLiteral("Close"), true, TwipsRect(3705, 3240, 2130, 420));
    Image2 = picture("Image2", QStringLiteral("System Info..."), false,
                     TwipsRect(3705, 3795, 2130, 420));
    Image2a = picture("Image2a", QStringLiteral("System Info..."), true,
                      TwipsRect(3705, 3810, 2130, 420));

    // At 20 ms there are fifty ticks a second, driving the snow, the credits and the memory
    // figures together.
    Timer1.setInterval(20);
    connect(&Timer1, &QTimer::timeout, this, &frmAbout::tick);

    CenterOnScreen(this, screen());
    // The flakes and credits are placed here so that the first paint has them; showEvent places
    // the flakes again.
    placeFlakes();
    placeCredits();
    AgentPlay(QStringLiteral("Reading"), false, true, false);
    Timer1.start();
}

frmAbout::~frmAbout()
{
    WindowRegistry::remove(this);
}

void frmAbout::placeFlakes()
{
    for (SnowFlake& f : m_flakes)
        f = PlaceFlake(kSnowWidth, kSnowHeight, randomNumber);
}

void frmAbout::placeCredits()
{
    for (int i = 0; i < 3; ++i) {
        QLabel* l = Label1[i];
        // Each credit is centred across the snow area at its own top, which is held in twips, and
        // CreditVisible decides whether it shows at that height. The title starts at 2910, the
        // snow area's height, so it begins at the area's lower edge.
        l->move((SnowEffect->width() - l->width()) / 2, Twips(m_creditTop[i]));
        l->setVisible(CreditVisible(m_creditTop[i]));
    }
}

void frmAbout::tick()
{
    for (SnowFlake& f : m_flakes)
        StepFlake(f, kSnowWidth, kSnowHeight, randomNumber);
    for (int& top : m_creditTop)
        top = ScrollCredit(top);
    placeCredits();
    // When the memory status cannot be read, the label keeps its last text. CR-LF pairs become
    // single line breaks for the label.
    if (const auto mem = ReadMemoryStatus())
        lblDisclaimer->setText(
            MemoryText(*mem).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    SnowEffect->update();
}

void frmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    placeFlakes(); // anew each time the box is shown
}

void frmAbout::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(QColor(64, 64, 64), 2));
    // Two lines, dark over light, draw a rule across the box at about 3015 twips. It lies between
    // the snow area, which ends at 2985, and the disclaimer and buttons below.
    p.drawLine(Twips(60), Twips(3030), Twips(5865), Twips(3015));
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.drawLine(Twips(60), Twips(3015), Twips(5895), Twips(3015));
}

// Puts back whichever lit picture is showing, keeping the rule that a plain picture is hidden
// exactly while its lit twin shows.
void frmAbout::ResetLinkImages()
{
    if (Image1->isHidden()) {
        Image1->show();
        Image1a->hide();
    }
    if (Image2->isHidden()) {
        Image2->show();
        Image2a->hide();
    }
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Coming over a plain picture lights it and puts the other button back, so at most one button
    // is lit at a time.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        if (watched == Image1) {
            if (Image2a->isVisible()) {
                Image2->show();
                Image2a->hide();
            }
            Image1->hide();
            Image1a->show();
            return true; // the window under it would take the move as leaving the button
        } else if (watched == Image2) {
            if (Image1a->isVisible()) {
                Image1->show();
                Image1a->hide();
            }
            Image2->hide();
            Image2a->show();
            return true;
        } else if ((watched == SnowEffect || watched == lblDisclaimer) &&
                   event->type() == QEvent::MouseMove) {
            // Only a real move: showing a picture sends enter events to what lies under it.
            ResetLinkImages();
        }
    }
    // The lit buttons keep their light while the pointer is on them, and take the click.
    if ((watched == Image1a || watched == Image2a) &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress))
        return true;
    // A release over a lit picture acts: Close ends the box, and System Info opens the information
    // window. Presses on the lit pictures were swallowed above, so the labels do nothing else with
    // them.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Image1a) {
            close();
            return true;
        }
        if (watched == Image2a) {
            StartSysInfo();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAbout::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over the dialog's own ground, outside its children, also put the buttons back. Mouse
    // tracking delivers these moves with no button held.
    ResetLinkImages();
    QDialog::mouseMoveEvent(event);
}

void frmAbout::keyPressEvent(QKeyEvent* event)
{
    // Enter and Return open system information instead of QDialog's default-button handling. Esc
    // closes through close(), which reaches done().
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        StartSysInfo();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmAbout::StartSysInfo()
{
    QList<QPair<QString, QString>> facts;
    // A lookup that throws counts as no facts; SystemInformationAvailable then decides whether
    // there is anything to show.
    try {
        facts = SystemInformation();
    } catch (const std::exception&) {
        facts.clear();
    }
    if (!SystemInformationAvailable(facts)) {
        AgentSay(QStringLiteral("Sorry, System Information is unavailable at this moment."),
                 QStringLiteral("Error Result"), QStringLiteral("Sad"), false, true, false, true);
        return;
    }
    // The window is a child of the about box. It is opened with open(), which returns at once, so
    // the timer keeps the snow falling meanwhile.
    auto* info = new frmSysInfo(facts, this);
    info->open();
}

void frmAbout::done(int result)
{
    // done() can run more than once (from Esc, from the Close picture or from the window's own
    // close). The flag makes the timer stop and the agent's rest pose happen only once.
    if (!m_unloaded) {
        m_unloaded = true;
        Timer1.stop();
        AgentRestPose();
    }
    QDialog::done(result);
}
