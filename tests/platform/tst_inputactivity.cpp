#include "platform/DesktopIdle.h"
#include "platform/DesktopInputActivity.h"
#include "platform/InputActivity.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtTest>

#ifdef KOV_HAVE_XSS
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace {
// What a desktop would report, set by the test.
struct DesktopState
{
    qint64 idle = 42000;
    QPoint cursor{100, 100};
};

class FakeDesktop : public DesktopIdle
{
public:
    explicit FakeDesktop(const DesktopState& state) : m_state(state) {}
    qint64 idleMs() const override { return m_state.idle; }
    QPoint cursorPos() const override { return m_state.cursor; }

private:
    const DesktopState& m_state;
};
#ifdef KOV_HAVE_XSS
bool hasTheExtension(Display* display)
{
    int eventBase = 0;
    int errorBase = 0;
    return XScreenSaverQueryExtension(display, &eventBase, &errorBase);
}
#endif

// A window of the program to send input to.
bool showWindow(QWindow& window)
{
    window.resize(200, 100);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// Whether the X display of $DISPLAY has the screen-saver extension.
bool displayHasTheExtension()
{
#ifdef KOV_HAVE_XSS
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const bool extension = hasTheExtension(display);
    XCloseDisplay(display);
    return extension;
#else
    return false;
#endif
}
} // namespace

// The idle lock's count of the time without input: the desktop's own where the windowing
// system keeps one, so input to any program counts; else the program's own input events.
class TestInputActivity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The program counts the desktop's idle time on an X11 display with the screen-saver
    // extension, and its own input events anywhere else (the offscreen platform of the
    // tests, other platforms, a display without the extension).
    void theProgramPicksItsCount()
    {
        const bool desktop =
            QGuiApplication::platformName() == QLatin1String("xcb") && displayHasTheExtension();
        QCOMPARE(bool(DesktopIdle::forApplication()), desktop);
        InputActivity& input = InputActivity::instance();
        if (desktop) {
            QVERIFY(dynamic_cast<DesktopInputActivity*>(&input));
            QVERIFY(input.msSinceLastInput() >= 0);
            return;
        }
        QVERIFY(dynamic_cast<ApplicationInputActivity*>(&input));
        QWindow window;
        QVERIFY(showWindow(window));
        QTest::keyClick(&window, Qt::Key_A);
        QCOMPARE(input.lastInputSource(), QStringLiteral("Keyboard"));
        QVERIFY(input.msSinceLastInput() >= 0);
        QTest::mouseMove(&window, QPoint(20, 30));
        QCOMPARE(input.lastInputSource(), QStringLiteral("Mouse"));
    }

    // Only an X11 display of the xcb platform can give the desktop's count.
    void noDesktopCountElsewhere_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("offscreen") << QStringLiteral("offscreen");
        QTest::newRow("wayland") << QStringLiteral("wayland");
        QTest::newRow("xcb without a display") << QStringLiteral("xcb");
    }
    void noDesktopCountElsewhere()
    {
        QFETCH(QString, platform);
        QVERIFY(!DesktopIdle::forX11(platform, nullptr));
        QVERIFY(dynamic_cast<ApplicationInputActivity*>(InputActivity::create(nullptr).get()));
    }

    // With a desktop count, input to other programs keeps the counter awake and the
    // program's own events add nothing to it; the pointer's move tells the mouse from a key.
    void theDesktopsCountIsUsedWhenThereIsOne()
    {
        DesktopState desktop;
        std::unique_ptr<InputActivity> input =
            InputActivity::create(std::make_unique<FakeDesktop>(desktop));
        QVERIFY(dynamic_cast<DesktopInputActivity*>(input.get()));
        QCOMPARE(input->msSinceLastInput(), 42000);

        QWindow window;
        QVERIFY(showWindow(window));
        QTest::keyClick(&window, Qt::Key_A);
        QCOMPARE(input->msSinceLastInput(), 42000);

        desktop.idle = 300; // a key typed into another program
        QCOMPARE(input->msSinceLastInput(), 300);
        QCOMPARE(input->lastInputSource(), QStringLiteral("Keyboard"));
        desktop.cursor = QPoint(400, 20); // the pointer moved over another program
        desktop.idle = 10;
        QCOMPARE(input->lastInputSource(), QStringLiteral("Mouse"));
        desktop.idle = 5; // a click where the pointer stands counts as a key
        QCOMPARE(input->lastInputSource(), QStringLiteral("Keyboard"));
        desktop.idle = -1; // the desktop gave no answer: nothing seen
        QCOMPARE(input->msSinceLastInput(), -1);
        QCOMPARE(input->lastInputSource(), QString());
    }

    // A real X display (when the tests run beside one) gives the count exactly when it has
    // the screen-saver extension.
    void anX11DisplayWithTheExtension()
    {
#ifdef KOV_HAVE_XSS
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            QSKIP("no X display to ask");
        const bool extension = hasTheExtension(display);
        {
            std::unique_ptr<DesktopIdle> idle = DesktopIdle::forX11(QStringLiteral("xcb"), display);
            QCOMPARE(bool(idle), extension);
            if (idle)
                QVERIFY(idle->idleMs() >= 0);
            QVERIFY(!DesktopIdle::forX11(QStringLiteral("offscreen"), display));
        }
        XCloseDisplay(display);
#else
        QSKIP("built without X11");
#endif
    }
};

QTEST_MAIN(TestInputActivity)
#include "tst_inputactivity.moc"
