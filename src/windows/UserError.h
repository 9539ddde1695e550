#pragma once

#include <QString>
#include <stdexcept>

// A validation failure raised by a window's Update: the number and the window's name are
// kept for the record, the user sees only the message.
class UserError : public std::runtime_error
{
public:
    UserError(int number, const QString& text, const QString& source)
        : std::runtime_error(text.toStdString()), m_number(number), m_text(text), m_source(source)
    {
    }
    int number() const { return m_number; }
    QString text() const { return m_text; }
    QString source() const { return m_source; }

private:
    int m_number;
    QString m_text;
    QString m_source;
};
