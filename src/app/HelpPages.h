#pragma once

#include <QString>
#include <QStringList>

// The program's help: HTML pages in the "Help" folder of the program folder, one per
// window, and the contents page that Help > Contents shows.

// The folder of the pages, relative to the program folder.
inline const QString kHelpFolder = QStringLiteral("Help/");
// The contents page.
inline const QString kHelpContentsPage = QStringLiteral("index.html");

// The page of a window, found by its object name and then by its class name; the
// contents page for a window without a page of its own.
QString HelpPageFor(const QString& objectName, const QString& className = {});

// Every page a window leads to (no duplicates, the contents page included).
QStringList HelpPagesOfWindows();

// The full path of a page of the help folder.
QString HelpPagePath(const QString& page);

// The relative links (href and src) of an HTML page, without their "#anchor" part;
// addresses with a scheme (http:, mailto:) and pure anchors are left out.
QStringList RelativeLinks(const QString& html);
