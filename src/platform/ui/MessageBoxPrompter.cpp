/*
 * Shows the program's prompts as message boxes. message and question wait modally over the active
 * window. notice opens one non-modal warning box and folds later notices into it. m_notice is a
 * QPointer, so once the box closes and deletes itself it reads null; the next notice then opens a
 * fresh box and resets m_first, m_later and m_more. Notices are compared as whole "title: text"
 * lines.
 */
#include "platform/ui/MessageBoxPrompter.h"

#include "platform/ui/CloseBoxFrame.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QMessageBox::Icon boxIcon(Prompter::Icon icon)
{
    // Icon::None, and any value outside the enum, fall through to NoIcon.
    switch (icon) {
    case Prompter::Icon::Exclamation:
        return QMessageBox::Warning;
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    case Prompter::Icon::Critical:
        return QMessageBox::Critical;
    case Prompter::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A box of fixed size in the frame of the program's own dialogs: the close box only.
void setBoxFrame(QMessageBox& box)
{
    SetCloseBoxFrame(&box, Qt::MSWindowsFixedSizeDialogHint);
}
} // namespace

void MessageBoxPrompter::message(const QString& text, const QString& title, Icon icon)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, QApplication::activeWindow());
    setBoxFrame(box);
    box.exec();
}

int MessageBoxPrompter::question(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    setBoxFrame(box);
    // Any result other than Yes counts as No.
    return box.exec() == QMessageBox::Yes ? Yes : No;
}

QMessageBox* MessageBoxPrompter::noticeBox() const
{
    return m_notice;
}

void MessageBoxPrompter::notice(const QString& text, const QString& title)
{
    const QString line = title + QStringLiteral(": ") + text;
    if (m_notice) {
        // A repeat of the first notice, or of a line still kept, is dropped without raising the
        // count.
        if (line == m_first || m_later.contains(line))
            return;
        ++m_more;
        m_later.append(line);
        // The box shows how many came; its details keep the latest of them.
        constexpr int kKeptLines = 20;
        // After 25 distinct further notices the count reads 25, but the details keep only the last
        // 20.
        while (m_later.size() > kKeptLines)
            m_later.removeFirst();
        m_notice->setInformativeText(
            m_more == 1 ? QStringLiteral("1 more notice came since.")
                        : QStringLiteral("%1 more notices came since.").arg(m_more));
        m_notice->setDetailedText(m_later.join(QLatin1Char('\n')));
        return;
    }
    m_first = line;
    m_later.clear();
    m_more = 0;
    // The box has no parent, so it is not tied to the window that was active.
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    setBoxFrame(*box);
    // Stored before show, so a notice raised during show finds the box already open.
    m_notice = box;
    box->show();
}
