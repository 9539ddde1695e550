#pragma once

#include <QString>
#include <stdexcept>

// A failed database step; its text is what the user is shown.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& text, int code = 0)
        : std::runtime_error(text.toStdString()), m_text(text), m_code(code)
    {
    }
    QString text() const { return m_text; }
    // The engine's result code of the failure where it came from the engine, else 0.
    int code() const { return m_code; }
    // Another connection held the lock the step needed (the engine's busy or locked).
    bool lockHeldElsewhere() const
    {
        const int primary = m_code & 0xff;
        return primary == 5 || primary == 6;
    }

private:
    QString m_text;
    int m_code = 0;
};
