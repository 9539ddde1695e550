#pragma once

#include "platform/Prompter.h"

#include <QHash>
#include <QPointer>

class QMessageBox;

// The program's message boxes. Notices are shown without waiting, one box per text, so
// a failure repeated on every frame does not pile boxes up.
class MessageBoxPrompter : public Prompter
{
public:
    void message(const QString& text, const QString& title, Icon icon) override;
    int question(const QString& text, const QString& title) override;
    void notice(const QString& text, const QString& title) override;

private:
    QHash<QString, QPointer<QMessageBox>> m_notices;
};
