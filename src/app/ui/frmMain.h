#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>

class ChildWindowKeys;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QStatusBar;
class QToolBar;
class RecordForm;

// The program's one main window: the multiple-document area with its menus, the 16-button
// toolbar, the four docking panes, the status bar with its progress bar, the menu rights,
// the greeting and the orderly shut-down.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The load sequence: placement, toolbar, agent, backup check, login, rights, greeting,
    // tip, idle lock, timers. May end the program (refused login).
    void Load();

    // "Quit the program now?": 6 (Yes) or 7 (No).
    int ConfirmQuit();
    // Menu rights of the logged-in operator; closes windows the operator may not open.
    void ControlAccess();
    void GreetUser();
    void ShowFindRec();
    void ShowRunBatchForm();
    void ResizeProgressBar();
    // The status bar's progress display (ShowProgress routes here).
    void showProgress(const QString& caption, int percent);
    // The print dispatcher: by the active child window's caption. cardType: 1 membership
    // card, 0 prepaid card, anything else 0.
    void PrintActiveRecord(int cardType = -1);

    QMdiArea* mdiArea() const { return m_mdi; }
    QToolBar* toolBar() const { return m_toolbar; }
    QStatusBar* statusBarWidget() const { return m_status; }
    QWidget* pane(int number) const; // Picture1..Picture5
    QAction* menuItem(const QString& name) const;
    // The toolbar button with this key ("New" .. "Network"), or nullptr.
    QAction* toolButton(const QString& key) const;

    // The station list (frmComList) that the Network button and Extra > Computer List show.
    void setStationList(QWidget* list);
    // The batch-run strip docked into the bottom pane.
    void setRunBatchForm(QWidget* strip);
    // Makes the strip each time Run Batch finds none loaded.
    void setRunBatchFactory(std::function<QWidget*()> factory);

    // Connects a menu item to its command and enables it. Items of the supervisor's menus
    // run their command only while the supervisor is logged in.
    void onItem(const QString& name, std::function<void()> command);
    bool isSupervisorOnlyItem(const QString& name) const;
    // Runs an item's command unless the item is the supervisor's and an operator is logged
    // in; false when refused.
    bool runItem(const QString& name, const std::function<void()>& command);

    // The password dialogs of the Security button and Option > Password: 0 asks which
    // password to change, 1 the login password, 2 the idle password.
    std::function<void(int passType)> PasswordCommand;
    void setPasswordCommand(std::function<void(int passType)> command);
    // Shown modally after the login when the tip of the day is on.
    std::function<void()> TipOfDayCommand;

    // Timers, for the shut-down order and tests.
    QTimer FormMoveTimer;
    QTimer ProgressTimer;

    // The orderly shut-down as after a Yes to the quit question, with nobody to ask (the
    // system ends the program): edits not saved are dropped and named in the log. The caller
    // then ends the event loops.
    void EndWithoutAsking();

    // Set while the orderly shut-down runs (no second question).
    bool isQuitting() const { return m_quitting; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildPanes();
    void buildStatusBar();
    void wireCommands();

    QMenu* addMenu(QMenu* parent, const QString& name, int caption);
    QAction* addItem(QMenu* menu, const QString& name, int caption, const QKeySequence& key = {});

    void onToolButton(QAction* button);
    void onDropDownEntry(QAction* entry);
    void onFormMoveTimer();
    void onProgressTimer();
    void onUpdateClock();

    void LogOff();
    // The table windows and other children of the window area, the first opened first.
    QList<QWidget*> childWindowWidgets() const;
    // Timers, log row, server, windows, goodbye, placement, idle lock; waits for the windows.
    void shutDown();
    void closeForbiddenWindows();
    void refreshWindowMenu();
    void tileSubWindows(Qt::Orientation orientation);
    void ShowComList();
    void HideComList();
    // The floating station list against the window's right edge, as tall as it, inside the
    // screen: beside the window where there is room, else over its edge.
    void placeComList();
    bool isComListOn() const;
    void setComListOn(bool on);
    void switchWizard(bool pressed);
    // LoadAgent beside this window; when the character does not come, the help agent is
    // switched off (setting and button). False then.
    bool loadAgentOrSwitchOff();
    void helpContents();
    // The toolbar's Help: the page of the active window.
    void helpForActiveWindow();
    void showHelpPage(const QString& page);
    void setPrinter();
    void switchDayTip();
    void openBlankForm(const QString& relativePath);
    bool closeChildWindows();
    void savePlacement();
    void restorePlacement();
    // The frame, title bar included, moved inside the screen's room (made smaller only where
    // it is larger than that); a maximised or minimised window is the desktop's to place.
    void keepFrameOnScreen();
    void dispatchRecord(const QString& key);
    // Commands without their window stay disabled: menus whose items are all disabled,
    // the Convertor button with its menu item, and the Print button and entries that have
    // no preview to open.
    void followCommandStates();
    void syncMenuStates(QMenu* menu);
    bool hasPrintTarget(const QString& entryKey) const;
    void syncPrintCommands();

    QMdiArea* m_mdi = nullptr;
    std::unique_ptr<ChildWindowKeys> m_childKeys;
    QToolBar* m_toolbar = nullptr;
    QStatusBar* m_status = nullptr;
    QWidget* m_pictures[6] = {};
    QProgressBar* m_progress = nullptr;
    QLabel* m_panels[7] = {}; // 1..6
    QTimer m_clock;
    QPointer<QWidget> m_comList;
    QPointer<QWidget> m_runBatch;
    std::function<QWidget*()> m_runBatchFactory;
    QSet<QString> m_supervisorItems;
    QList<QAction*> m_windowListActions;
    int m_lastLeft = 0;
    int m_lastTop = 0;
    bool m_busyCursor = false;
    bool m_printWanted = false; // Print (7) as the active window switched it
    bool m_syncingPrint = false;
    bool m_quitting = false;
    bool m_loaded = false;
    bool m_placing = false; // placed from the kept values, not yet on the screen
};
