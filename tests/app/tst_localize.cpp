/*
 * Builds one small form whose widgets carry numbers in a "tag" property, in menu and action texts,
 * in tooltips and in a tree's "headerTags" list. It then runs LocalizeForm on it once and checks
 * which texts were replaced and which kept their designed text. The checks also confirm that the
 * fonts set on the form survive the call.
 */
#include "windows/LocalizeForm.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

class TestLocalize : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void smallForm()
    {
        QWidget w;
        w.setProperty("tag", "1033");
        w.setWindowTitle("design");
        // The form's point size is set before the children exist, so they inherit it; the last two
        // checks prove localizing leaves that font alone.
        QFont f = w.font();
        f.setPointSize(13);
        w.setFont(f);

        auto* label = new QLabel("design", &w);
        label->setProperty("tag", "1034");
        auto* ok = new QPushButton("&OK", &w);
        ok->setProperty("tag", "1036");
        auto* plain = new QPushButton("Keep", &w);
        // An empty tag is no number, so the designed text "Keep" must stay.
        plain->setProperty("tag", "");
        auto* leading = new QPushButton("x", &w);
        // Digits followed by letters still pick a string by their leading number, and the tooltip
        // holding only a number is replaced on its own.
        leading->setProperty("tag", "1078abc");
        leading->setToolTip("1046");
        auto* bar = new QMenuBar(&w);
        QMenu* file = bar->addMenu("1000");
        QAction* quit = file->addAction("1009");
        file->addSeparator();
        QAction* notNumber = file->addAction("Keep me");
        auto* tools = new QToolBar(&w);
        QAction* newRec = tools->addAction("New");
        newRec->setToolTip("New Record");
        QAction* numbered = tools->addAction("Net");
        numbered->setToolTip("1082");
        auto* tabs = new QTabWidget(&w);
        auto* page = new QWidget;
        // A tab page's own tag gives the text of its tab in the tab widget.
        page->setProperty("tag", "1048");
        tabs->addTab(page, "design");
        auto* list = new QTreeWidget(&w);
        list->setColumnCount(2);
        // Header numbers are read per column from this list; the second entry is no number, so
        // column 1 keeps "b".
        list->setProperty("headerTags", QStringList{"1075", "nope"});
        list->setHeaderLabels({"a", "b"});
        auto* unknown = new QLabel("as designed", &w);
        // A number with no string behind it leaves the text as designed.
        unknown->setProperty("tag", "999");

        // One call walks the whole form: the window, child widgets, menus, toolbar actions, tabs
        // and tree headers.
        LocalizeForm(&w);

        QCOMPARE(w.windowTitle(), QStringLiteral("Login Authentication"));
        QCOMPARE(label->text(), QStringLiteral("User Name:"));
        QCOMPARE(ok->text(), QStringLiteral("&OK"));
        QCOMPARE(plain->text(), QStringLiteral("Keep"));
        QCOMPARE(leading->text(), QStringLiteral("&Close"));
        QCOMPARE(leading->toolTip(), QStringLiteral("Cl&ose"));
        QCOMPARE(file->title(), QStringLiteral("&File"));
        QCOMPARE(quit->text(), QStringLiteral("&Quit"));
        QCOMPARE(notNumber->text(), QStringLiteral("Keep me"));
        QCOMPARE(newRec->toolTip(), QStringLiteral("New Record"));
        QCOMPARE(numbered->toolTip(), QStringLiteral("&Network"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("&Status"));
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Status"));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("b"));
        QCOMPARE(unknown->text(), QStringLiteral("as designed"));
        QCOMPARE(label->font().pointSize(), 13);
        QCOMPARE(ok->font().pointSize(), 13);
    }
};

QTEST_MAIN(TestLocalize)
#include "tst_localize.moc"
