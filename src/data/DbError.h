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
    // The engine's result code behind it, when the engine gave one (else 0).
    int code() const { return m_code; }

private:
    QString m_text;
    int m_code = 0;
};
