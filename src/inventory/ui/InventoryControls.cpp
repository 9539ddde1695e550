/*
 * Free functions that build the small labels, text boxes and captioned grids the inventory windows
 * are laid out with. Each function converts its twips position through TwipsRect and parents the
 * control to the given widget, so Qt deletes it with that widget.
 */
#include "inventory/ui/InventoryControls.h"

#include "windows/Twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

// Every caption is 255 twips high; only its place and width vary.
QLabel* MakeCaption(QWidget* parent, const QString& text, int left, int top, int width)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(TwipsRect(left, top, width, 255));
    return l;
}

QLabel* MakeValueLabel(QWidget* parent, const QString& name, int left, int top, int width)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(TwipsRect(left, top, width, 255));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setIndent(3);
    return l;
}

QLineEdit* MakeTextBox(QWidget* parent, const QString& name, int left, int top, int width,
                       int height)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(TwipsRect(left, top, width, height));
    return e;
}

// The frame is returned for the window to place and resize, while the view comes back through grid
// so that data can be bound to it.
QWidget* MakeCaptionedGrid(QWidget* parent, const QString& gridName, const QString& caption,
                           QTableView** grid)
{
    auto* frame = new QWidget(parent);
    frame->setObjectName(gridName + QStringLiteral("Frame"));
    auto* layout = new QVBoxLayout(frame);
    // With no margins or spacing, the caption bar sits flush on top of the grid.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QLabel(caption, frame);
    bar->setObjectName(gridName + QStringLiteral("Caption"));
    bar->setAlignment(Qt::AlignCenter);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Mid);
    auto* view = new QTableView(frame);
    view->setObjectName(gridName);
    view->verticalHeader()->hide();
    layout->addWidget(bar);
    // A stretch of 1 gives all extra height to the grid, so the caption bar keeps its natural
    // height.
    layout->addWidget(view, 1);
    *grid = view;
    return frame;
}
