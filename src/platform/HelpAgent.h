#pragma once

#include "platform/Prompter.h"

#include <QPoint>
#include <QRect>
#include <QString>

// The animated help character. The message routines below talk to it when it is on;
// the character window of the program implements this interface.
class HelpAgent
{
public:
    virtual ~HelpAgent() = default;
    // Loads the named character beside the owner's frame; false when it cannot be had.
    virtual bool load(const QString& character, const QRect& owner) = 0;
    virtual bool play(const QString& animation, bool stopFirst, bool wait) = 0;
    virtual bool speak(const QString& prompt, const QString& title, bool wait) = 0;
    // The balloon question; the answer 1..7 as a message box gives it, 0 on failure.
    virtual int ask(const QString& prompt, const QString& title, int buttons) = 0;
    virtual void stopAll() = 0;
    virtual void moveTo(const QPoint& screenPos) = 0;
    virtual void unload() = 0;
};

// Program-wide state of the character.
struct AgentState
{
    bool agentOff = true;
    QString agentCharacter = QStringLiteral("Merlin");
    int useAgent = 1;
    HelpAgent* agent = nullptr; // the implementation, when the program has one
};
AgentState& Agent();

// The one way a message reaches the user.
bool AgentSay(const QString& prompt, const QString& title, const QString& animation,
              bool playReturn, bool stopFirst, bool waitSpeech, bool msgBoxIfNoAgent);
bool AgentPlay(const QString& animation, bool playReturn, bool stopFirst, bool waitPlay);
int AgentAsk(const QString& prompt, const QString& title, int buttons, const QString& animation,
             bool playReturn, bool stopFirst);
void LoadAgent(const QRect& ownerFrame);
void AgentRestPose();
void AgentFollow(const QRect& ownerFrame);
void AgentGoodbye();
// The one Yes/No question of the program: 6 (Yes) or 7 (No).
int AskYesNo(const QString& prompt, const QString& title);

// While one of these lives (socket and timer handlers), message boxes of the fallback
// become non-blocking notices.
class NonBlockingMessages
{
public:
    NonBlockingMessages();
    ~NonBlockingMessages();
    NonBlockingMessages(const NonBlockingMessages&) = delete;
    NonBlockingMessages& operator=(const NonBlockingMessages&) = delete;
    static bool active();
};

// The error report of a failed command: the error's text titled "Error Result".
void ShowErrorResult(const QString& errorText);
// The same report from the station server's per-frame routines: silent with the
// character off, and never blocking.
void ShowSilentErrorResult(const QString& errorText);
