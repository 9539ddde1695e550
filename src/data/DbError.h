#pragma once

#include <QString>
#include <stdexcept>

// A failed database step; its text is what the user is shown.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};
