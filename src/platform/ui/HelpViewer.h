#pragma once

#include <QWidget>

class QTextBrowser;
class QToolButton;
class QUrl;

// The program's help window over its own HTML pages: one window, with back, forward and
// contents; links leaving the help folder go to the desktop's browser.
class HelpViewer : public QWidget
{
    Q_OBJECT
public:
    // Shows the page (a file) in the one help window, opening it when needed. False when
    // the page does not exist; the window is then left as it was.
    static bool ShowPage(const QString& file, const QString& contentsFile);
    static HelpViewer* loaded();

    explicit HelpViewer(QWidget* parent = nullptr);
    ~HelpViewer() override;

    QTextBrowser* browser() const { return m_browser; }
    QUrl source() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openLink(const QUrl& url);

    QTextBrowser* m_browser = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QString m_contents;
};
