#pragma once

#include "platform/AgentCharacter.h"
#include "platform/HelpAgent.h"

#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <QWidget>

class QEventLoop;
class QLabel;
class QPushButton;

// The character on screen: a frameless, translucent window above all others that draws the
// figure in its current pose. It can be dragged with the mouse.
class AgentFigure : public QWidget
{
    Q_OBJECT
public:
    explicit AgentFigure(const AgentCharacter& character);
    void setPose(const AgentPose& pose);
    const AgentPose& pose() const { return m_pose; }

Q_SIGNALS:
    void dragged(); // the user moved the figure with the mouse

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void paintFigure(QPainter& p);
    void paintWizard(QPainter& p);
    void paintRobot(QPainter& p);
    void paintArm(QPainter& p, QPointF shoulder, double angle, bool left, double length,
                  double width);
    void paintProp(QPainter& p);
    QColor color(const char* part, const QColor& fallback) const;

    AgentCharacter m_character;
    AgentPose m_pose;
    QPoint m_dragFrom;
};

// The speech balloon beside the character: its title, the spoken text and, for a question,
// the buttons of the set.
class AgentBalloon : public QWidget
{
    Q_OBJECT
public:
    AgentBalloon();
    // Shows the text; buttons is 0 for speech, else the message-box button set (4: Yes, No).
    void showText(const QString& title, const QString& text, int buttons);
    // Above the figure (below it at the screen's top), off the places to keep clear.
    void placeBeside(const QRect& figure, const QList<QRect>& keepClear = {});

Q_SIGNALS:
    void answered(int button); // 1..7 as a message box numbers its buttons

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPainterPath outline() const;

    QLabel* m_title;
    QLabel* m_text;
    QWidget* m_buttonRow;
    QList<QPushButton*> m_buttons;
};

// Our help character: plays the requests of the message routines one after another (an
// animation's poses, speech in the balloon, moves), asks questions in the balloon, and rests
// between requests with an occasional blink. It stands where it was sent unless that would
// cover the active window's buttons, a modal dialog or an open list: then it steps aside, and while
// no place is free it keeps out of sight.
class CharacterAgent : public QObject, public HelpAgent
{
    Q_OBJECT
public:
    explicit CharacterAgent(const QString& folder, QObject* parent = nullptr);
    ~CharacterAgent() override;

    bool load(const QString& character, const QRect& owner) override;
    bool play(const QString& animation, bool stopFirst, bool wait) override;
    bool speak(const QString& prompt, const QString& title, bool wait) override;
    int ask(const QString& prompt, const QString& title, int buttons) override;
    void stopAll() override;
    void moveTo(const QPoint& screenPos) override;
    void unload() override;

    // For tests and the main window: what is on screen now.
    AgentFigure* figure() const { return m_figure; }
    AgentBalloon* balloon() const { return m_balloon; }
    QString currentAnimation() const { return m_current.animation; }
    int pendingRequests() const { return int(m_queue.size()); }
    bool busy() const { return m_current.kind != Request::Kind::None || !m_queue.isEmpty(); }
    // Where the figure was last sent (or dragged), before stepping aside.
    QPoint home() const { return m_home; }
    // The places the figure and its balloon keep clear of now, in screen coordinates: a
    // modal dialog and an open list always, the active window's controls where the screen
    // has room elsewhere.
    QList<QRect> keepClear() const;
    QList<QRect> controlsInUse() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Request
    {
        enum class Kind
        {
            None,
            Play,
            Speak,
            Move
        } kind = Kind::None;
        QString animation;
        QVector<AgentPose> poses;
        QString text, title;
        QPoint to;
    };

    void enqueue(Request request);
    void next();
    void step();
    void finishSpeech();
    void rest();
    void idle();
    // Stands the figure at home or aside of what it must keep clear of.
    void placeNow();
    std::optional<QPoint> spotFor(const QPoint& home) const;
    bool isOurs(const QWidget* w) const;
    void placeBalloon();

    QString m_folder;
    std::optional<AgentCharacter> m_character;
    QPointer<AgentFigure> m_figure;
    QPointer<AgentBalloon> m_balloon;
    QQueue<Request> m_queue;
    Request m_current;
    int m_poseIndex = 0;
    int m_speechTicks = 0;
    QPoint m_moveFrom;
    QPoint m_home;
    QPointer<QWidget> m_lastActive;
    QTimer m_placeLater;
    QTimer m_timer;
    QTimer m_idle;
    QTimer m_balloonHide;
    QEventLoop* m_question = nullptr;
    int m_answer = 0;
};
