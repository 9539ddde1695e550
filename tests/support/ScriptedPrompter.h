/*
 * A test Prompter that installs itself as the instance for its lifetime and records each message,
 * question and notice as a Shown entry, in order. Each question takes the next queued answer and
 * gives No once none remain, so a test queues answers with answer() before the code asks.
 */
#pragma once

#include "platform/Prompter.h"

#include <QList>
#include <QStringList>

// Records every message and answers questions from a script (No when it runs out).
class ScriptedPrompter : public Prompter
{
public:
    struct Shown
    {
        QString text;
        QString title;
        bool question = false;
        bool blocking = true;
        Icon icon = Icon::None;
    };

    ScriptedPrompter() { Prompter::setInstance(this); }
    ~ScriptedPrompter() override { Prompter::setInstance(nullptr); }

    void message(const QString& text, const QString& title, Icon icon) override
    {
        // Messages and questions are marked blocking, notices not; only question() sets the
        // question flag.
        m_shown.append({text, title, false, true, icon});
    }
    int question(const QString& text, const QString& title) override
    {
        m_shown.append({text, title, true, true});
        // After one answer(x), the first question returns x and the next returns No.
        return m_answers.isEmpty() ? No : m_answers.takeFirst();
    }
    void notice(const QString& text, const QString& title) override
    {
        m_shown.append({text, title, false, false});
    }

    void answer(int a) { m_answers.append(a); }
    const QList<Shown>& shown() const { return m_shown; }
    QStringList titles() const
    {
        QStringList t;
        for (const auto& s : m_shown)
            t << s.title;
        return t;
    }
    // The texts shown under a title, in order.
    QStringList textsTitled(const QString& title) const
    {
        QStringList out;
        for (const auto& s : m_shown)
            if (s.title == title)
                out << s.text;
        return out;
    }
    // An empty QString when nothing was shown.
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    void clear() { m_shown.clear(); }

private:
    QList<Shown> m_shown;
    QList<int> m_answers;
};
