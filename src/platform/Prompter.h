#pragma once

#include <QString>

// Message boxes and questions. The program's windows put the real message boxes in
// place; tests script the answers, so nothing ever blocks on a modal box.
class Prompter
{
public:
    enum class Icon
    {
        None,
        Exclamation,
        Information,
        Critical
    };
    static constexpr int Yes = 6;
    static constexpr int No = 7;

    virtual ~Prompter() = default;
    // A modal message with the OK button.
    virtual void message(const QString& text, const QString& title, Icon icon) = 0;
    // A modal Yes/No question; Yes (6) or No (7).
    virtual int question(const QString& text, const QString& title) = 0;
    // A message that must not block its caller (socket and timer handlers).
    virtual void notice(const QString& text, const QString& title) = 0;

    static Prompter& instance();
    static void setInstance(Prompter* prompter);
};

// Without windows (tools, server tests): messages go to the log, questions are answered No.
class LogPrompter : public Prompter
{
public:
    void message(const QString& text, const QString& title, Icon icon) override;
    int question(const QString& text, const QString& title) override;
    void notice(const QString& text, const QString& title) override;
};
