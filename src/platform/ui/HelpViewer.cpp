/*
 * Shows help pages in one shared window. ShowPage builds and centres the window on first use, then
 * loads the given local file and brings the window forward; later calls reuse the window and only
 * change the page and the contents file. The browser does not follow links itself: openLink keeps
 * local .html pages here and hands anything else to the launcher. Back and Forward follow the
 * browser's history signals, and the title follows each page's document title.
 */
#include "platform/ui/HelpViewer.h"

#include "platform/Launcher.h"
#include "platform/WindowRegistry.h"
#include "platform/ui/WindowShape.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Guarded pointer: it becomes null once the viewer deletes itself on close, so the next ShowPage
// builds a new window.
QPointer<HelpViewer> g_viewer;
} // namespace

bool HelpViewer::ShowPage(const QString& file, const QString& contentsFile)
{
    // A missing path or a folder returns false without creating or changing the window.
    if (!QFileInfo(file).isFile())
        return false;
    if (!g_viewer) {
        g_viewer = new HelpViewer;
        CenterOnScreen(g_viewer, g_viewer->screen());
    }
    // Kept for the Contents button, which checks the file again when clicked; an empty or missing
    // one makes the button do nothing.
    g_viewer->m_contents = contentsFile;
    g_viewer->m_browser->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    g_viewer->show();
    g_viewer->raise();
    g_viewer->activateWindow();
    return true;
}

HelpViewer* HelpViewer::loaded()
{
    return g_viewer;
}

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 600);
    // Paired with the removal in the destructor, so the registry drops the window when it closes.
    WindowRegistry::add(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    auto button = [this, bar](const char* name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        return b;
    };
    QToolButton* contents = button("cmdContents", QStringLiteral("&Contents"));
    m_back = button("cmdBack", QStringLiteral("&Back"));
    m_forward = button("cmdForward", QStringLiteral("&Forward"));
    bar->addStretch(1);
    layout->addLayout(bar);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    // Pages of the help folder open here; any other address goes to the desktop.
    m_browser->setOpenLinks(false);
    layout->addWidget(m_browser, 1);

    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpViewer::openLink);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Help")
                                       : QStringLiteral("Help - ") + title);
    });
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(contents, &QToolButton::clicked, this, [this] {
        if (QFileInfo(m_contents).isFile())
            m_browser->setSource(QUrl::fromLocalFile(QFileInfo(m_contents).absoluteFilePath()));
    });
    // Both stay disabled until the browser reports history to go back or forward to.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
}

HelpViewer::~HelpViewer()
{
    WindowRegistry::remove(this);
}

QUrl HelpViewer::source() const
{
    return m_browser->source();
}

void HelpViewer::openLink(const QUrl& url)
{
    // Relative links resolve against the current page, e.g. "b.html" clicked on help/a.html
    // becomes help/b.html.
    const QUrl target = m_browser->source().resolved(url);
    // Other local files and every non-local address go to the launcher instead.
    if (target.isLocalFile() && target.fileName().endsWith(QLatin1String(".html"))) {
        m_browser->setSource(target);
        return;
    }
    Launcher::instance().openUrl(target);
}

void HelpViewer::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the help, as it closes the desktop's help windows.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
