/*
 * Draws a help character and its speech balloon as frameless always-on-top windows and runs a
 * queue of requests for them. AgentFigure paints a wizard or robot in its current pose, masked to
 * that shape; AgentBalloon shows text and a button set and emits the number of the button clicked.
 * CharacterAgent owns both: play, speak and moveTo queue requests that next() and step(), on one
 * single-shot timer, run one at a time. An application-wide event filter watches other windows,
 * and placeNow() then moves the figure off dialogs, popups and controls in use. ask() waits in a
 * nested event loop for a button.
 */
#include "platform/ui/CharacterAgent.h"

#include "platform/AgentPlacement.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>

namespace {
// A walk is kMoveSteps ticks of kMoveMs / kMoveSteps = 30 ms each, about 300 ms in all whatever
// the distance.
constexpr int kMoveMs = 300;
constexpr int kMoveSteps = 10;
constexpr int kSpeechTickMs = 120;
// Quiet time after the queue empties before a blink is queued.
constexpr int kIdleMs = 6000;
// How long the balloon stays after speech ends before it hides, unless a question holds it.
constexpr int kBalloonLingerMs = 1500;

// How long a text is spoken: about a reader's pace, within bounds.
int speechTicks(const QString& text)
{
    // A 10-character text gives 900 + 550 = 1450 ms, raised to 1500, so 12 ticks of 120 ms; 200
    // characters give 11900 ms, 99 ticks; from 203 characters the 12000 cap gives 100 ticks.
    const int ms = std::clamp(900 + int(text.size()) * 55, 1500, 12000);
    return ms / kSpeechTickMs;
}

QPointF armEnd(QPointF shoulder, double angle, bool left, double length)
{
    // 0 hangs down, 90 points outwards, 180 points up.
    const double rad = qDegreesToRadians(angle);
    // With y growing downwards, angle 0 gives dy = +length (hanging) and 90 gives dx = length, dy
    // = 0; the left arm mirrors dx.
    const double dx = std::sin(rad) * length * (left ? -1 : 1);
    const double dy = std::cos(rad) * length;
    return shoulder + QPointF(dx, dy);
}

void star(QPainter& p, QPointF c, double r)
{
    QPainterPath path;
    // Ten points 36 degrees apart, starting straight up at -90, alternating the full radius and
    // 0.45 of it, make a five-pointed star.
    for (int i = 0; i < 10; ++i) {
        const double a = qDegreesToRadians(-90.0 + i * 36.0);
        const double rr = i % 2 ? r * 0.45 : r;
        const QPointF pt = c + QPointF(std::cos(a) * rr, std::sin(a) * rr);
        // The first point starts the path; each later one adds an edge.
        i ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    p.drawPath(path);
}

// The buttons of a message-box button set, with the numbers a message box gives them.
QList<std::pair<int, QString>> buttonsOf(int set)
{
    // Any set number above 5 falls to a lone Ok; showText asks for a set only when its number is
    // above 0.
    switch (set) {
    case 1:
        return {{1, QStringLiteral("&Ok")}, {2, QStringLiteral("&Cancel")}};
    case 2:
        return {{3, QStringLiteral("&Abort")},
                {4, QStringLiteral("&Retry")},
                {5, QStringLiteral("&Ignore")}};
    case 3:
        return {{6, QStringLiteral("&Yes")},
                {7, QStringLiteral("&No")},
                {2, QStringLiteral("&Cancel")}};
    case 4:
        return {{6, QStringLiteral("&Yes")}, {7, QStringLiteral("&No")}};
    case 5:
        return {{4, QStringLiteral("&Retry")}, {2, QStringLiteral("&Cancel")}};
    default:
        return {{1, QStringLiteral("&Ok")}};
    }
}
} // namespace

// --- the figure --------------------------------------------------------------------------

AgentFigure::AgentFigure(const AgentCharacter& character) : m_character(character)
{
    setObjectName(QStringLiteral("AgentFigure"));
    setWindowTitle(character.name);
    // A tool window that stays on top and never takes focus, so typing stays in the program's own
    // windows; showing it does not activate it either.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(character.size);
    setCursor(Qt::OpenHandCursor);
    setToolTip(character.name);
}

void AgentFigure::setPose(const AgentPose& pose)
{
    // Stored first: the mask painted below and the next paintEvent both read m_pose.
    m_pose = pose;
    // The window takes the figure's shape, so that it stands free also where the desktop
    // cannot blend translucent windows.
    QImage shape(size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        paintFigure(p);
    }
    // Each pixel the figure touched becomes part of the window; outside it the window is not
    // there, so clicks reach what lies beneath.
    setMask(QBitmap::fromImage(shape.createAlphaMask()));
    update();
}

QColor AgentFigure::color(const char* part, const QColor& fallback) const
{
    // Passes the part name and the drawing's own default colour to the character.
    return m_character.color(QLatin1String(part), fallback);
}

void AgentFigure::mousePressEvent(QMouseEvent* event)
{
    // The grab point's offset inside the window, so the figure follows the cursor without its
    // corner jumping to it.
    m_dragFrom = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void AgentFigure::mouseMoveEvent(QMouseEvent* event)
{
    // Only a left-button drag moves the figure; dragged lets the agent take the new place as home.
    if (event->buttons() & Qt::LeftButton) {
        move(event->globalPosition().toPoint() - m_dragFrom);
        emit dragged();
    }
}

void AgentFigure::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintFigure(p);
}

void AgentFigure::paintFigure(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    // Everything is drawn on a 150 x 190 design, scaled to the character's size; leaning and
    // shrinking turn about the feet.
    p.scale(w / 150.0, h / 190.0);
    // Translating to the feet at (75, 186), rotating and scaling there and translating back makes
    // lean and scale turn about the feet; the hop lifts the figure by that many design units.
    p.translate(75, 186);
    p.rotate(m_pose.lean);
    p.scale(m_pose.scale, m_pose.scale);
    p.translate(-75, -186 - m_pose.hop);
    // Any figure name other than robot draws the wizard.
    if (m_character.figure == QLatin1String("robot"))
        paintRobot(p);
    else
        paintWizard(p);
    // Props come last, over either figure.
    paintProp(p);
}

void AgentFigure::paintArm(QPainter& p, QPointF shoulder, double angle, bool left, double length,
                           double width)
{
    const QPointF hand = armEnd(shoulder, angle, left, length);
    // The sleeve is a round-capped line as wide as the arm; the hand is a disc of radius 0.55 of
    // that width.
    QPen sleeve(color("robeShade", QColor(44, 60, 143)), width, Qt::SolidLine, Qt::RoundCap);
    p.setPen(sleeve);
    p.drawLine(shoulder, hand);
    p.setPen(QPen(color("outline", Qt::black), 1.2));
    p.setBrush(color("skin", QColor(244, 199, 154)));
    p.drawEllipse(hand, width * 0.55, width * 0.55);
}

void AgentFigure::paintWizard(QPainter& p)
{
    const QColor outline = color("outline", Qt::black);
    const double cx = 75;
    // Arms behind the robe when they hang, so draw them first.
    paintArm(p, {cx - 20, 100}, m_pose.armLeft, true, 42, 11);
    paintArm(p, {cx + 20, 100}, m_pose.armRight, false, 42, 11);

    // Robe.
    QPainterPath robe;
    robe.moveTo(cx - 22, 94);
    robe.lineTo(cx + 22, 94);
    robe.lineTo(cx + 46, 184);
    // The hem bulges down toward y 190, the bottom of the design, between corners at y 184.
    robe.quadTo(cx, 190, cx - 46, 184);
    robe.closeSubpath();
    QLinearGradient shade(cx - 46, 0, cx + 46, 0);
    shade.setColorAt(0, color("robeShade", QColor(44, 60, 143)));
    shade.setColorAt(0.45, color("robe", QColor(59, 79, 184)));
    shade.setColorAt(1, color("robeShade", QColor(44, 60, 143)));
    p.setPen(QPen(outline, 1.5));
    p.setBrush(shade);
    p.drawPath(robe);
    p.setBrush(color("trim", QColor(242, 201, 76)));
    p.setPen(Qt::NoPen);
    star(p, {cx - 20, 150}, 5);
    star(p, {cx + 18, 130}, 4);
    star(p, {cx + 8, 170}, 4.5);

    // Head.
    p.setPen(QPen(outline, 1.5));
    p.setBrush(color("skin", QColor(244, 199, 154)));
    p.drawEllipse(QPointF(cx, 74), 19, 20);

    // Beard.
    QPainterPath beard;
    beard.moveTo(cx - 19, 78);
    beard.quadTo(cx - 16, 118, cx, 130);
    beard.quadTo(cx + 16, 118, cx + 19, 78);
    beard.quadTo(cx, 92, cx - 19, 78);
    p.setBrush(color("beard", QColor(244, 244, 240)));
    p.drawPath(beard);

    // Eyes.
    const QColor eyeColor = color("eyes", QColor(28, 28, 40));
    for (int side : {-1, 1}) {
        const QPointF eye(cx + side * 7.5, 71);
        switch (m_pose.eyes) {
        case AgentPose::Eyes::Closed:
            p.setPen(QPen(eyeColor, 1.8, Qt::SolidLine, Qt::RoundCap));
            // Qt arcs take sixteenths of a degree: 200 to 340 degrees is the lower rim, a closed
            // lid curving down.
            p.drawArc(QRectF(eye.x() - 4, eye.y() - 3, 8, 6), 200 * 16, 140 * 16);
            break;
        case AgentPose::Eyes::Wide:
            p.setPen(QPen(outline, 1));
            p.setBrush(Qt::white);
            p.drawEllipse(eye, 5, 5.5);
            p.setBrush(eyeColor);
            p.drawEllipse(eye, 2.2, 2.2);
            break;
        default: {
            // Any other eye state draws an open eye, its pupil shifted 1.8 units for Left or
            // Right.
            const double dx = m_pose.eyes == AgentPose::Eyes::Left    ? -1.8
                              : m_pose.eyes == AgentPose::Eyes::Right ? 1.8
                                                                      : 0;
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(eye, 4, 4);
            p.setBrush(eyeColor);
            p.drawEllipse(eye + QPointF(dx, 0.5), 2.3, 2.6);
        }
        }
    }
    // Eyebrows and nose.
    p.setPen(QPen(color("beard", Qt::white).darker(115), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx - 11, 64), QPointF(cx - 4, 65));
    p.drawLine(QPointF(cx + 4, 65), QPointF(cx + 11, 64));
    p.setPen(QPen(outline, 1));
    p.setBrush(color("skin", QColor(244, 199, 154)).darker(112));
    p.drawEllipse(QPointF(cx, 79), 3.5, 4);

    // Mouth, on the beard.
    const QColor mouth = color("mouth", QColor(138, 42, 42));
    p.setPen(QPen(mouth, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    switch (m_pose.mouth) {
    case AgentPose::Mouth::Smile:
        p.drawArc(QRectF(cx - 7, 82, 14, 9), 200 * 16, 140 * 16);
        break;
    case AgentPose::Mouth::Open:
        p.setBrush(mouth);
        p.drawEllipse(QPointF(cx, 89), 5, 3.8);
        break;
    case AgentPose::Mouth::Frown:
        // 20 to 160 degrees is the upper rim, the mirror of the smile.
        p.drawArc(QRectF(cx - 7, 87, 14, 9), 20 * 16, 140 * 16);
        break;
    case AgentPose::Mouth::Round:
        p.setBrush(mouth);
        p.drawEllipse(QPointF(cx, 89), 2.8, 2.8);
        break;
    case AgentPose::Mouth::Closed:
        p.drawLine(QPointF(cx - 5, 88), QPointF(cx + 5, 88));
        break;
    }

    // Hat, tilting about its brim.
    p.save();
    // The origin moves to the brim's centre so hatTilt degrees swing the hat about it; save and
    // restore keep that turn from reaching later drawing.
    p.translate(cx, 58);
    p.rotate(m_pose.hatTilt);
    QPainterPath hat;
    hat.moveTo(-26, 0);
    hat.quadTo(-4, -30, 14, -56);
    hat.quadTo(6, -26, 26, 0);
    hat.closeSubpath();
    p.setPen(QPen(outline, 1.5));
    p.setBrush(color("hat", QColor(42, 58, 148)));
    p.drawPath(hat);
    p.drawEllipse(QPointF(0, 0), 32, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(color("trim", QColor(242, 201, 76)));
    star(p, {-4, -18}, 5);
    p.drawEllipse(QPointF(10, -34), 2, 2);
    p.restore();
}

void AgentFigure::paintRobot(QPainter& p)
{
    const QColor outline = color("outline", Qt::black);
    const double cx = 75;
    paintArm(p, {cx - 30, 104}, m_pose.armLeft, true, 40, 9);
    paintArm(p, {cx + 30, 104}, m_pose.armRight, false, 40, 9);

    // Body and wheels.
    p.setPen(QPen(outline, 1.5));
    // The robot reuses the wizard's part names for its own parts: the wheels take beard, the chest
    // panel and head skin, the antenna ball hat.
    p.setBrush(color("beard", QColor(75, 85, 99)));
    p.drawEllipse(QPointF(cx - 22, 180), 10, 7);
    p.drawEllipse(QPointF(cx + 22, 180), 10, 7);
    QLinearGradient body(cx - 34, 0, cx + 34, 0);
    body.setColorAt(0, color("robeShade", QColor(109, 121, 135)));
    body.setColorAt(0.5, color("robe", QColor(154, 166, 178)));
    body.setColorAt(1, color("robeShade", QColor(109, 121, 135)));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(cx - 34, 96, 68, 80), 10, 10);
    // Chest panel with lights.
    p.setBrush(color("skin", QColor(207, 216, 224)));
    p.drawRoundedRect(QRectF(cx - 20, 110, 40, 30), 4, 4);
    const QColor light = color("trim", QColor(58, 192, 211));
    for (int i = 0; i < 3; ++i) {
        // The middle light brightens whenever the mouth is not Closed, so it flickers as step()
        // alternates the mouth during speech.
        p.setBrush(i == 1 && m_pose.mouth != AgentPose::Mouth::Closed ? light.lighter(140) : light);
        p.drawEllipse(QPointF(cx - 10 + i * 10, 125), 3.5, 3.5);
    }
    // Neck and head.
    p.setBrush(color("robeShade", QColor(109, 121, 135)));
    p.drawRect(QRectF(cx - 7, 88, 14, 10));
    p.setBrush(color("skin", QColor(207, 216, 224)));
    p.drawRoundedRect(QRectF(cx - 26, 44, 52, 46), 9, 9);

    // Antenna, tilting about its foot.
    p.save();
    p.translate(cx, 44);
    p.rotate(m_pose.hatTilt);
    p.setPen(QPen(outline, 2));
    p.drawLine(QPointF(0, 0), QPointF(0, -20));
    p.setBrush(color("hat", QColor(211, 90, 58)));
    p.drawEllipse(QPointF(0, -23), 5, 5);
    p.restore();

    // Eyes: two screens.
    const QColor eyeColor = color("eyes", QColor(58, 192, 211));
    p.setPen(QPen(outline, 1));
    for (int side : {-1, 1}) {
        const QRectF screen(cx + side * 12 - 8, 56, 16, 13);
        p.setBrush(QColor(31, 41, 55));
        p.drawRoundedRect(screen, 3, 3);
        p.setBrush(eyeColor);
        switch (m_pose.eyes) {
        case AgentPose::Eyes::Closed:
            p.drawRect(QRectF(screen.left() + 3, screen.center().y() - 1, 10, 2));
            break;
        case AgentPose::Eyes::Wide:
            p.drawEllipse(screen.center(), 5.5, 5);
            break;
        default: {
            // The robot's pupils shift 3 units, further than the wizard's 1.8, within screens 16
            // wide.
            const double dx = m_pose.eyes == AgentPose::Eyes::Left    ? -3
                              : m_pose.eyes == AgentPose::Eyes::Right ? 3
                                                                      : 0;
            p.drawEllipse(screen.center() + QPointF(dx, 0), 3.5, 3.5);
        }
        }
    }
    // Mouth: a grille that opens, smiles or droops.
    const QColor mouth = color("mouth", QColor(31, 41, 55));
    p.setPen(QPen(mouth, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    switch (m_pose.mouth) {
    case AgentPose::Mouth::Smile:
        p.drawArc(QRectF(cx - 10, 70, 20, 10), 200 * 16, 140 * 16);
        break;
    case AgentPose::Mouth::Open:
        p.setBrush(mouth);
        p.drawRoundedRect(QRectF(cx - 9, 75, 18, 8), 2, 2);
        break;
    case AgentPose::Mouth::Frown:
        p.drawArc(QRectF(cx - 10, 76, 20, 10), 20 * 16, 140 * 16);
        break;
    case AgentPose::Mouth::Round:
        p.drawEllipse(QPointF(cx, 79), 3.5, 3.5);
        break;
    case AgentPose::Mouth::Closed:
        // Four grille bars 4.6 apart, at x 68, 72.6, 77.2 and 81.8.
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(cx - 7 + i * 4.6, 76), QPointF(cx - 7 + i * 4.6, 82));
        break;
    }
}

void AgentFigure::paintProp(QPainter& p)
{
    const QString& prop = m_pose.prop;
    if (prop.isEmpty())
        return;
    const QColor outline = color("outline", Qt::black);
    const QColor accent = color("prop", QColor(242, 201, 76));
    p.setPen(QPen(outline, 1.5));
    // Props match by exact name; a name none of the branches knows reaches the text branch and
    // draws nothing.
    if (prop == QLatin1String("book")) {
        p.setBrush(QColor(150, 40, 40));
        p.drawRect(QRectF(50, 112, 50, 30));
        p.setBrush(QColor(250, 246, 230));
        p.drawRect(QRectF(53, 114, 21, 26));
        p.drawRect(QRectF(76, 114, 21, 26));
    } else if (prop == QLatin1String("bulb")) {
        p.setBrush(accent);
        p.drawEllipse(QPointF(118, 26), 11, 12);
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(QRectF(113, 37, 10, 6));
        p.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap));
        for (int a = 0; a < 360; a += 60) {
            const double r = qDegreesToRadians(double(a));
            // Six rays, one every 60 degrees, from radius 15 to 20 about the bulb's centre at
            // (118, 26).
            p.drawLine(QPointF(118 + std::cos(r) * 15, 26 + std::sin(r) * 15),
                       QPointF(118 + std::cos(r) * 20, 26 + std::sin(r) * 20));
        }
    } else if (prop == QLatin1String("stars")) {
        p.setBrush(accent);
        star(p, {22, 40}, 7);
        star(p, {128, 30}, 8);
        star(p, {132, 88}, 5);
        star(p, {16, 96}, 5);
    } else if (prop == QLatin1String("heart")) {
        QPainterPath heart;
        heart.moveTo(120, 40);
        heart.cubicTo(100, 24, 112, 10, 120, 20);
        heart.cubicTo(128, 10, 140, 24, 120, 40);
        p.setBrush(QColor(220, 60, 80));
        p.drawPath(heart);
    } else {
        // Text props: the question mark, the exclamation mark and the snore.
        QString text = prop == QLatin1String("question")      ? QStringLiteral("?")
                       : prop == QLatin1String("exclamation") ? QStringLiteral("!")
                       : prop == QLatin1String("zzz")         ? QStringLiteral("z z z")
                                                              : QString();
        if (text.isEmpty())
            return;
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(prop == QLatin1String("zzz") ? 14 : 28);
        p.setFont(font);
        p.setPen(prop == QLatin1String("exclamation") ? QColor(210, 50, 40) : outline);
        // Text props sit in the top right of the design, from (96, 4) to (146, 44).
        p.drawText(QRectF(96, 4, 50, 40), Qt::AlignCenter, text);
    }
}

// --- the balloon -------------------------------------------------------------------------

AgentBalloon::AgentBalloon()
{
    setObjectName(QStringLiteral("AgentBalloon"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    // The bottom margin of 22 leaves room for the tail, which outline() draws in the lowest 14
    // pixels.
    layout->setContentsMargins(14, 10, 14, 22);
    layout->setSpacing(6);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("lblText"));
    m_text->setWordWrap(true);
    // Plain text, so markup in a prompt shows as written.
    m_text->setTextFormat(Qt::PlainText);
    m_buttonRow = new QWidget(this);
    new QHBoxLayout(m_buttonRow);
    m_buttonRow->layout()->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
    layout->addWidget(m_buttonRow);
}

void AgentBalloon::showText(const QString& title, const QString& text, int buttons)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    m_text->setText(text);
    // The previous text's buttons are deleted before the new set is made.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    auto* row = static_cast<QHBoxLayout*>(m_buttonRow->layout());
    if (buttons > 0) {
        row->addStretch();
        for (const auto& [number, caption] : buttonsOf(buttons)) {
            auto* b = new QPushButton(caption, m_buttonRow);
            // The object name is the caption without its mnemonic: &Retry gives cmdRetry.
            b->setObjectName(QStringLiteral("cmd") + QString(caption).remove(QLatin1Char('&')));
            // Each button emits its message-box number, so in set 3 Cancel answers 2.
            connect(b, &QPushButton::clicked, this, [this, n = number] { emit answered(n); });
            row->addWidget(b);
            m_buttons << b;
        }
        // The first button of each set is the default: Enter picks Ok, Abort, Yes or Retry.
        m_buttons.first()->setDefault(true);
        m_buttons.first()->setFocus();
    }
    m_buttonRow->setVisible(buttons > 0);
    // Wide enough for a sentence, taller as the text needs.
    m_text->setMinimumWidth(std::min(260, 40 + int(text.size()) * 6));
    m_text->setMaximumWidth(280);
    // Sized to the new contents before showing, so placement made after this call uses the right
    // size.
    adjustSize();
    show();
    raise();
}

void AgentBalloon::placeBeside(const QRect& figure, const QList<QRect>& keepClear)
{
    const QScreen* screen = QGuiApplication::screenAt(figure.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Centred above the figure, overlapping it by 10 pixels; if that leaves the screen's top it
    // hangs 10 pixels into the figure's bottom instead.
    int x = figure.center().x() - width() / 2;
    int y = figure.top() - height() + 10;
    if (y < room.top())
        y = figure.bottom() - 10;
    // Kept on the screen across; the max keeps the upper bound from falling below the lower one
    // for a balloon wider than the screen.
    x = std::clamp(x, room.left(), std::max(room.left(), room.right() - width()));
    // When AgentSpot gives nothing, the place worked out above is used as it is.
    move(AgentSpot(QPoint(x, y), size(), keepClear, room).value_or(QPoint(x, y)));
}

QPainterPath AgentBalloon::outline() const
{
    // The body leaves 14 pixels at the bottom; the tail, pointing down near the middle, is joined
    // to it into one path for painting and masking.
    const QRectF body = QRectF(rect()).adjusted(1, 1, -1, -14);
    QPainterPath path;
    path.addRoundedRect(body, 10, 10);
    QPainterPath tail;
    const double tx = body.center().x();
    tail.moveTo(tx - 10, body.bottom() - 1);
    tail.lineTo(tx + 4, body.bottom() + 12);
    tail.lineTo(tx + 8, body.bottom() - 1);
    tail.closeSubpath();
    return path.united(tail);
}

void AgentBalloon::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Shaped as the balloon, also without a compositing desktop.
    QPainterPathStroker stroker;
    stroker.setWidth(3);
    // The outline widened by a 3-pixel stroke, 1.5 on each side, so the antialiased border drawn
    // in paintEvent is not cut off by the mask.
    setMask(QRegion(outline().united(stroker.createStroke(outline())).toFillPolygon().toPolygon()));
}

void AgentBalloon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(QColor(255, 252, 225));
    p.drawPath(outline());
}

// --- the character -----------------------------------------------------------------------

CharacterAgent::CharacterAgent(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(folder)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CharacterAgent::step);
    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleMs);
    connect(&m_idle, &QTimer::timeout, this, &CharacterAgent::idle);
    m_balloonHide.setSingleShot(true);
    m_balloonHide.setInterval(kBalloonLingerMs);
    connect(&m_balloonHide, &QTimer::timeout, this, [this] {
        // A question in progress keeps the balloon up when the linger ends.
        if (m_balloon && !m_question)
            m_balloon->hide();
    });
    // Windows shown, moved, activated: the place is looked at again once they settled.
    m_placeLater.setSingleShot(true);
    // Zero interval: the many window events of one pass of the loop restart it and end in a single
    // placeNow.
    m_placeLater.setInterval(0);
    connect(&m_placeLater, &QTimer::timeout, this, &CharacterAgent::placeNow);
}

CharacterAgent::~CharacterAgent()
{
    // Deletes the figure and balloon windows with the agent.
    unload();
}

bool CharacterAgent::load(const QString& character, const QRect& owner)
{
    // Any earlier character and its windows go first, so a second load leaves one figure.
    unload();
    // Only a character that the folder lists is loaded: the name never becomes a path.
    const QString file = FindCharacterFile(m_folder, character);
    if (file.isEmpty())
        return false;
    QString why;
    m_character = ReadAgentCharacter(file, &why);
    if (!m_character) {
        qWarning("help agent: %s: %s", qPrintable(file), qPrintable(why));
        return false;
    }
    m_figure = new AgentFigure(*m_character);
    m_balloon = new AgentBalloon;
    connect(m_balloon, &AgentBalloon::answered, this, [this](int button) {
        m_answer = button;
        if (m_question)
            m_question->quit();
    });
    m_figure->setPose(m_character->animation(QStringLiteral("RestPose"))->first());
    m_home = owner.topLeft();
    // The window active before the figure appears is remembered; controlsInUse falls back to it
    // while one of the agent's own windows is active.
    if (QWidget* active = QApplication::activeWindow(); active && !isOurs(active))
        m_lastActive = active;
    // Starts at the owner's top-left, or at a free spot near it when spotFor finds one.
    m_figure->move(spotFor(m_home).value_or(m_home));
    m_figure->show();
    connect(m_figure, &AgentFigure::dragged, this, [this] {
        if (m_figure)
            m_home = m_figure->pos();
    });
    // The application-wide filter sees every widget's show, move, resize and activation events;
    // see eventFilter.
    qApp->installEventFilter(this);
    // UniqueConnection keeps repeated loads from connecting the focus signal more than once.
    connect(qApp, &QApplication::focusChanged, &m_placeLater, qOverload<>(&QTimer::start),
            Qt::UniqueConnection);
    // A character with a Show animation plays it on arrival; otherwise it rests and the idle timer
    // starts.
    if (auto show = m_character->animation(QStringLiteral("Show")))
        enqueue({Request::Kind::Play, QStringLiteral("Show"), *show, {}, {}, {}});
    else
        rest();
    return true;
}

bool CharacterAgent::play(const QString& animation, bool stopFirst, bool wait)
{
    Q_UNUSED(wait) // requests are played one after another anyway
    if (!m_figure || !m_character)
        return false;
    // stopFirst drops everything queued and ends any speech before this animation is queued.
    if (stopFirst)
        stopAll();
    const auto poses = m_character->animation(animation);
    if (!poses)
        return false;
    // Queued behind any running request; enqueue starts it at once only when nothing runs.
    enqueue({Request::Kind::Play, animation, *poses, {}, {}, {}});
    return true;
}

bool CharacterAgent::speak(const QString& prompt, const QString& title, bool wait)
{
    Q_UNUSED(wait)
    if (!m_figure)
        return false;
    enqueue({Request::Kind::Speak, {}, {}, prompt, title, {}});
    return true;
}

int CharacterAgent::ask(const QString& prompt, const QString& title, int buttons)
{
    // A question waits for a click; a socket or timer handler must never wait, so there
    // the question is not asked (0: no answer).
    if (!m_figure || !m_balloon || m_question || NonBlockingMessages::active())
        return 0;
    // The pending hide from earlier speech is cancelled.
    m_balloonHide.stop();
    m_answer = 0;
    // Like the message box it stands for, the question holds the program's other windows
    // until it is answered, and takes the keyboard (Enter, Alt+Y, Alt+N).
    m_balloon->hide();
    m_balloon->setWindowModality(Qt::ApplicationModal);
    m_balloon->setAttribute(Qt::WA_ShowWithoutActivating, false);
    m_balloon->showText(title, prompt, buttons);
    placeBalloon();
    m_balloon->activateWindow();
    QEventLoop loop;
    m_question = &loop;
    // Runs until the answered handler or unload() quits it; m_answer stays 0 when unload ends it.
    loop.exec();
    m_question = nullptr;
    if (m_balloon) {
        m_balloon->hide();
        // Put back as a non-modal helper that does not take activation, for later speech.
        m_balloon->setWindowModality(Qt::NonModal);
        m_balloon->setAttribute(Qt::WA_ShowWithoutActivating, true);
    }
    return m_answer;
}

void CharacterAgent::stopAll()
{
    m_queue.clear();
    m_timer.stop();
    // Ending speech closes the mouth and starts the balloon's linger.
    if (m_current.kind == Request::Kind::Speak)
        finishSpeech();
    m_current = {};
    // Back to the rest pose, with the idle timer running again.
    rest();
}

void CharacterAgent::moveTo(const QPoint& screenPos)
{
    if (!m_figure)
        return;
    enqueue({Request::Kind::Move, {}, {}, {}, {}, screenPos});
}

void CharacterAgent::unload()
{
    // The filter and timers stop first, so nothing reaches placeNow or step while the windows are
    // deleted.
    qApp->removeEventFilter(this);
    m_placeLater.stop();
    m_queue.clear();
    m_timer.stop();
    m_idle.stop();
    m_balloonHide.stop();
    m_current = {};
    // A question in progress ends, and ask() returns 0.
    if (m_question)
        m_question->quit();
    delete m_balloon;
    delete m_figure;
    m_character.reset();
}

void CharacterAgent::enqueue(Request request)
{
    m_queue.enqueue(std::move(request));
    // Any new request cancels the pending blink.
    m_idle.stop();
    // Only an idle agent starts it now; otherwise step() reaches it after the current request.
    if (m_current.kind == Request::Kind::None)
        next();
}

void CharacterAgent::next()
{
    // Cleared first, so with nothing queued kind None marks the agent idle for enqueue.
    m_current = {};
    if (m_queue.isEmpty() || !m_figure) {
        m_idle.start();
        return;
    }
    m_current = m_queue.dequeue();
    m_poseIndex = 0;
    switch (m_current.kind) {
    case Request::Kind::Play:
        m_figure->setPose(m_current.poses.first());
        // Each pose holds for its own ms before step() shows the next one.
        m_timer.start(m_current.poses.first().ms);
        break;
    case Request::Kind::Speak:
        m_speechTicks = speechTicks(m_current.text);
        m_balloonHide.stop();
        if (m_balloon) {
            m_balloon->showText(m_current.title, m_current.text, 0);
            placeBalloon();
        }
        m_timer.start(kSpeechTickMs);
        break;
    case Request::Kind::Move:
        m_moveFrom = m_figure->pos();
        // Home becomes the asked place; the figure walks to a free spot near it, or to the place
        // itself when spotFor gives nothing.
        m_home = m_current.to;
        if (const auto spot = spotFor(m_home))
            m_current.to = *spot;
        m_timer.start(kMoveMs / kMoveSteps);
        break;
    case Request::Kind::None:
        break;
    }
}

void CharacterAgent::step()
{
    if (!m_figure)
        return;
    switch (m_current.kind) {
    case Request::Kind::Play:
        // m_poseIndex counts poses for Play and walk steps for Move; next() set it to 0.
        if (++m_poseIndex < m_current.poses.size()) {
            m_figure->setPose(m_current.poses.at(m_poseIndex));
            m_timer.start(m_current.poses.at(m_poseIndex).ms);
            return;
        }
        break;
    case Request::Kind::Speak: {
        // The mouth moves while the text is spoken, in whatever pose the figure holds.
        AgentPose pose = m_figure->pose();
        // The mouth toggles between Open and Smile each tick: a text of 12 ticks toggles 11 times,
        // then finishSpeech closes it.
        if (--m_speechTicks > 0) {
            pose.mouth = pose.mouth == AgentPose::Mouth::Open ? AgentPose::Mouth::Smile
                                                              : AgentPose::Mouth::Open;
            m_figure->setPose(pose);
            m_timer.start(kSpeechTickMs);
            return;
        }
        finishSpeech();
        break;
    }
    case Request::Kind::Move:
        if (++m_poseIndex < kMoveSteps) {
            const QPoint d = m_current.to - m_moveFrom;
            // Step 3 from (100, 100) to (200, 150): d = (100, 50), times 3 over 10 gives (30, 15),
            // so the figure stands at (130, 115).
            m_figure->move(m_moveFrom + d * m_poseIndex / kMoveSteps);
            if (m_balloon && m_balloon->isVisible())
                placeBalloon();
            m_timer.start(kMoveMs / kMoveSteps);
            return;
        }
        // The last step lands exactly on the target, which placeNow may have changed during the
        // walk.
        m_figure->move(m_current.to);
        if (m_balloon && m_balloon->isVisible())
            placeBalloon();
        placeNow(); // what changed during the walk
        break;
    case Request::Kind::None:
        break;
    }
    // Each finished request hands over to the next, or starts the idle timer when none is queued.
    next();
}

void CharacterAgent::finishSpeech()
{
    if (m_figure) {
        AgentPose pose = m_figure->pose();
        pose.mouth = AgentPose::Mouth::Closed;
        m_figure->setPose(pose);
    }
    m_balloonHide.start();
}

void CharacterAgent::rest()
{
    if (m_figure && m_character)
        if (auto poses = m_character->animation(QStringLiteral("RestPose")))
            m_figure->setPose(poses->first());
    m_idle.start();
}

void CharacterAgent::idle()
{
    // Now and then a blink, so that the character looks alive between requests.
    if (!m_figure || !m_character || busy())
        return;
    // Queued like any animation, so a request arriving meanwhile waits for the blink to end.
    if (auto blink = m_character->animation(QStringLiteral("Blink")))
        enqueue({Request::Kind::Play, QStringLiteral("Blink"), *blink, {}, {}, {}});
}

// --- where the character stands ---------------------------------------------------------

namespace {
// What the operator types into or presses: a box of text, a list to choose from, a button,
// the menu bar.
bool isControl(const QWidget* w)
{
    // qobject_cast also accepts subclasses, so push buttons, check boxes and radio buttons all
    // count as buttons.
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
        qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        qobject_cast<const QMenuBar*>(w))
        return true;
    // A text box or a list; not an area that only holds other windows or controls.
    return qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QMdiArea*>(w) &&
           !qobject_cast<const QScrollArea*>(w);
}
} // namespace

bool CharacterAgent::isOurs(const QWidget* w) const
{
    // Also true for any child of the figure or balloon, such as the balloon's labels and buttons.
    return w && ((m_figure && (w == m_figure || m_figure->isAncestorOf(w))) ||
                 (m_balloon && (w == m_balloon || m_balloon->isAncestorOf(w))));
}

QList<QRect> CharacterAgent::keepClear() const
{
    QList<QRect> out;
    // A modal dialog, whole: the character never stands above one.
    if (QWidget* modal = QApplication::activeModalWidget();
        modal && !isOurs(modal) && modal->isVisible())
        out << modal->frameGeometry();
    // An open list or menu (a dialog's drop-down list) likewise.
    if (QWidget* popup = QApplication::activePopupWidget(); popup && !isOurs(popup))
        out << popup->frameGeometry();
    return out;
}

QList<QRect> CharacterAgent::controlsInUse() const
{
    QList<QRect> out;
    // The buttons and entry boxes of the active window and of the windows it belongs to (a
    // dialog's main window), in a child area only the active child's; those sharing a parent
    // as one block, so the figure never stands in a gap between two.
    QWidget* active = QApplication::activeWindow();
    // While one of the agent's windows is active (a question in the balloon), the last window the
    // operator used stands in.
    if (!active || isOurs(active))
        active = m_lastActive;
    // A dialog that closed hands over to the window it belonged to.
    while (active && !active->isVisible() && active->parentWidget())
        active = active->parentWidget()->window();
    QList<QWidget*> windows;
    // Climbs from window to owning window; the contains check ends the climb if the chain comes
    // back round.
    for (QWidget* w = active; w && w->isVisible() && !windows.contains(w);
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        windows << w;
    for (QWidget* window : windows) {
        // True for a control inside an MDI subwindow that is not its area's active one.
        auto inInactiveChild = [window](const QWidget* w) {
            for (; w && w != window; w = w->parentWidget())
                if (auto* sub = qobject_cast<const QMdiSubWindow*>(w))
                    if (sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub)
                        return true;
            return false;
        };
        QHash<const QWidget*, QRect> rows;
        QList<const QWidget*> order;
        for (QWidget* b : window->findChildren<QWidget*>()) {
            // Only this window's own controls; those of a child dialog are counted with that
            // dialog.
            if (!isControl(b) || !b->isVisible() || b->window() != window || inInactiveChild(b))
                continue;
            const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
            const QWidget* row = b->parentWidget();
            if (!rows.contains(row))
                order << row;
            // Two buttons at (10, 10) and (100, 10), each 80 by 24, under one parent become one
            // 170 by 24 block at (10, 10), gap included.
            rows[row] = rows.value(row).united(r);
        }
        // Blocks keep the order in which their parents were first met.
        for (const QWidget* row : order)
            out << rows.value(row);
    }
    return out;
}

std::optional<QPoint> CharacterAgent::spotFor(const QPoint& home) const
{
    // Without a figure the home is taken as it is.
    if (!m_figure)
        return home;
    // The screen under the figure's centre at home, else the primary one; 1024 by 768 stands in
    // when no screen is found.
    const QScreen* screen = QGuiApplication::screenAt(QRect(home, m_figure->size()).center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    return AgentSpot(home, m_figure->size(), keepClear(), room, controlsInUse());
}

void CharacterAgent::placeNow()
{
    if (!m_figure)
        return;
    // The active window is remembered here too, for controlsInUse after later activation changes.
    if (QWidget* active = QApplication::activeWindow(); active && !isOurs(active))
        m_lastActive = active;
    const std::optional<QPoint> spot = spotFor(m_home);
    // Nowhere free (a dialog over the whole screen): out of sight until there is.
    m_figure->setVisible(spot.has_value());
    if (!spot)
        return;
    if (m_current.kind == Request::Kind::Move) {
        m_current.to = *spot; // the walk under way ends there
        return;
    }
    // Moved only when the spot changed, so a repeat with nothing new moves neither figure nor
    // balloon.
    if (m_figure->pos() != *spot) {
        m_figure->move(*spot);
        if (m_balloon && m_balloon->isVisible())
            placeBalloon();
    }
}

void CharacterAgent::placeBalloon()
{
    if (!m_balloon || !m_figure)
        return;
    // The balloon keeps off dialogs, popups and the controls in use, so it covers nothing the
    // operator is working in.
    m_balloon->placeBeside(m_figure->frameGeometry(), keepClear() + controlsInUse());
}

bool CharacterAgent::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Only other top-level windows and MDI subwindows count; events of every other widget pass
        // untouched.
        if (auto* w = qobject_cast<QWidget*>(watched);
            w && !isOurs(w) && (w->isWindow() || qobject_cast<QMdiSubWindow*>(w))) {
            // The window just activated is remembered for controlsInUse.
            if (event->type() == QEvent::WindowActivate && w->isWindow())
                m_lastActive = w;
            m_placeLater.start();
        }
        break;
    default:
        break;
    }
    // Never consumes an event: each still reaches its target.
    return QObject::eventFilter(watched, event);
}
