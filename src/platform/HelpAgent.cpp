/*
 * Drives the help character through one shared AgentState. LoadAgent loads the chosen character
 * beside the owner window and clears agentOff, and the Say, Play and Ask helpers act only while a
 * loaded agent is live. Each helper may stop queued work, plays an animation, and then may play
 * its "return" counterpart. With no live agent, messages fall back to Prompter boxes, or to
 * notices while a NonBlockingMessages guard lives.
 */
#include "platform/HelpAgent.h"

#include "platform/Prompter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

AgentState& Agent()
{
    static AgentState state;
    return state;
}

namespace {
// The character stands at the owner's left edge, its top 2200 twips above the owner's
// bottom edge: 146.67 pixels, which both the whole-number division of the load and the
// rounding of the follow make 147.
constexpr int kAboveBottom = 147;
// For an owner with top 100 and height 400, the figure's top is 100 + 400 - 147 = 353, and its x
// is the owner's left edge.
QPoint besideOwner(const QRect& owner)
{
    return {owner.left(), owner.top() + owner.height() - kAboveBottom};
}

int g_nonBlocking = 0;

// An agent that exists but failed to load counts as absent, because LoadAgent leaves agentOff set
// when it fails.
HelpAgent* liveAgent()
{
    const AgentState& s = Agent();
    return s.agentOff ? nullptr : s.agent;
}
} // namespace

bool AgentSay(const QString& prompt, const QString& title, const QString& animation,
              bool playReturn, bool stopFirst, bool waitSpeech, bool msgBoxIfNoAgent)
{
    // With no live agent the result is false, even when the message box was shown.
    HelpAgent* a = liveAgent();
    if (!a) {
        if (msgBoxIfNoAgent) {
            if (NonBlockingMessages::active())
                Prompter::instance().notice(prompt, title);
            else
                Prompter::instance().message(prompt, title, Prompter::Icon::Exclamation);
        }
        return false;
    }
    if (stopFirst)
        a->stopAll();
    // A failed step stops the rest, so if the animation fails nothing is spoken.
    if (!a->play(animation, false, false))
        return false;
    if (!a->speak(prompt, title, waitSpeech))
        return false;
    if (playReturn && !a->play(animation + QStringLiteral("return"), false, false))
        return false;
    return true;
}

bool AgentPlay(const QString& animation, bool playReturn, bool stopFirst, bool waitPlay)
{
    HelpAgent* a = liveAgent();
    if (!a)
        return false;
    if (stopFirst)
        a->stopAll();
    if (!a->play(animation, false, waitPlay))
        return false;
    if (playReturn && !a->play(animation + QStringLiteral("return"), false, false))
        return false;
    return true;
}

int AgentAsk(const QString& prompt, const QString& title, int buttons, const QString& animation,
             bool playReturn, bool stopFirst)
{
    HelpAgent* a = liveAgent();
    if (!a)
        return 0;
    if (stopFirst)
        a->stopAll();
    // Unlike AgentSay, a failed animation is ignored and the question is still asked. The result
    // is 0 when there is no agent.
    a->play(animation, false, false);
    const int answer = a->ask(prompt, title, buttons);
    if (playReturn)
        a->play(animation + QStringLiteral("return"), false, false);
    return answer;
}

void LoadAgent(const QRect& ownerFrame)
{
    AgentState& s = Agent();
    // agentOff is set first so every failure path leaves the agent off; only full success clears
    // it.
    s.agentOff = true;
    if (!s.agent) {
        Prompter::instance().message(QStringLiteral("Please install the Microsoft Agent Control!"),
                                     QStringLiteral("Agent Error"), Prompter::Icon::None);
        return;
    }
    if (!s.agent->load(s.agentCharacter, ownerFrame)) {
        Prompter::instance().message(QStringLiteral("Cannot load ") + s.agentCharacter +
                                         QStringLiteral("!"),
                                     QStringLiteral("Agent Error"), Prompter::Icon::None);
        return;
    }
    s.agent->moveTo(besideOwner(ownerFrame));
    s.agentOff = false;
}

void AgentRestPose()
{
    if (HelpAgent* a = liveAgent()) {
        a->stopAll();
        a->play(QStringLiteral("RestPose"), false, false);
    }
}

void AgentFollow(const QRect& ownerFrame)
{
    if (HelpAgent* a = liveAgent())
        a->moveTo(besideOwner(ownerFrame));
}

void AgentGoodbye()
{
    HelpAgent* a = liveAgent();
    if (!a)
        return;
    // Stops queued animations before the farewell, which is spoken with waitSpeech set and no
    // fallback box.
    AgentRestPose();
    AgentSay(QStringLiteral("I have to go now, cya!"), QStringLiteral("Exit Now"),
             QStringLiteral("Sad"), false, false, true, false);
    // Five seconds for the goodbye, with the program's events still handled.
    QDeadlineTimer pause(5000);
    // The pause also ends if the application object is gone, and each pass handles events for at
    // most 50 ms.
    while (!pause.hasExpired() && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    a->unload();
}

NonBlockingMessages::NonBlockingMessages()
{
    // A counter rather than a flag, so nested guards keep notices on until the outermost one ends.
    ++g_nonBlocking;
}
NonBlockingMessages::~NonBlockingMessages()
{
    --g_nonBlocking;
}
bool NonBlockingMessages::active()
{
    return g_nonBlocking > 0;
}

int AskYesNo(const QString& prompt, const QString& title)
{
    if (!liveAgent())
        return Prompter::instance().question(prompt, title) == Prompter::Yes ? Prompter::Yes
                                                                             : Prompter::No;
    // 4 is the buttons value passed to ask. Any answer other than Yes, including 0, becomes No.
    const int answer = AgentAsk(prompt, title, 4, QStringLiteral("Pleased"), false, true);
    return answer == Prompter::Yes ? Prompter::Yes : Prompter::No;
}

void ShowErrorResult(const QString& errorText)
{
    // Unlike ShowSilentErrorResult, falls back to a message box when no agent is live.
    AgentSay(errorText, QStringLiteral("Error Result"), QStringLiteral("Alert"), false, true, true,
             true);
}

void ShowSilentErrorResult(const QString& errorText)
{
    AgentSay(errorText, QStringLiteral("Error Result"), QStringLiteral("Alert"), false, true, true,
             false);
}
