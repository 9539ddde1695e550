#pragma once

#include "platform/Prompter.h"

#include <QPointer>
#include <QStringList>

class QMessageBox;

// The program's message boxes. Notices are shown without waiting, in one box at a time:
// notices that come while it is open are added to it and counted, so failures on many
// stations' frames never pile boxes up.
class MessageBoxPrompter : public Prompter
{
public:
    void message(const QString& text, const QString& title, Icon icon) override;
    int question(const QString& text, const QString& title) override;
    void notice(const QString& text, const QString& title) override;

    // The open notice box, if any (tests).
    QMessageBox* noticeBox() const;

private:
    QPointer<QMessageBox> m_notice;
    QString m_first;
    QStringList m_later; // the latest texts added to the open box
    int m_more = 0;
};
