#pragma once

#include "windows/PictureFamily.h"

#include <QColor>
#include <QImage>
#include <QLine>
#include <QList>
#include <QRect>
#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QPainter;
class QPrinter;
class QToolBar;
class QToolButton;

// One thing drawn on a card or receipt, placed in twips inside the printed area.
struct FaceItem
{
    enum class Kind
    {
        Text,
        Line,
        Frame
    };
    QString name; // the control it stands for, e.g. "Label2(1)"
    Kind kind = Kind::Text;
    QRect rect;     // text and frame
    QLine line;     // line
    int pixels = 1; // line and frame thickness in screen pixels
    QString text;
    Qt::Alignment align = Qt::AlignLeft;
    QColor background;    // invalid: see-through
    bool fitText = false; // the width follows the text
    bool visible = true;
    QString tip; // the tooltip over the text; none: the area's own
};

FaceItem FaceText(const QString& name, const QRect& rect, const QString& text = {},
                  Qt::Alignment align = Qt::AlignLeft);
FaceItem FaceLine(const QString& name, const QLine& line, int pixels = 1);
FaceItem FaceFrame(const QString& name, const QRect& rect, const QColor& fill = {});

// The card and receipt previews: a child window per print request, laid out once from the
// values the print command passed, over pictures of the Skin folder. What is printed is drawn
// from the same face as the preview, at the printer's resolution and at the card's own size,
// so nothing needs to be on the screen. The card windows add the toolbar that steps through
// the background and title pictures.
class PrintPreviewForm : public QWidget
{
    Q_OBJECT
public:
    struct Definition
    {
        QString name;     // frmPrintMCard, ...
        QString caption;  // fixed
        QSize innerTwips; // the window's inner size
        QString areaName; // the printed area's control name
        QRect areaTwips;  // its place in the window
        bool areaBorder = false;
        QString areaTip;
        QRect boxTwips;      // the title or logo box, inside the area
        bool card = false;   // the picture toolbar and the card print
        QString titleFamily; // card title pictures, e.g. "OCard"
    };

    // The print dialog; tests put a scripted one in place. True when the user chose to print.
    using PrintDialogRunner =
        std::function<bool(QPrinter& printer, const QString& title, QWidget* parent)>;
    static void SetPrintDialogRunner(PrintDialogRunner runner);

    // The program's pictures, and where the capture of the last print is kept.
    static QString SkinFolder();
    static QString DumpFile();

    explicit PrintPreviewForm(const Definition& def, QWidget* parent = nullptr);

    // The face.
    FaceItem& item(const QString& name);
    const FaceItem* findItem(const QString& name) const;
    const QList<FaceItem>& items() const { return m_items; }
    QWidget* area() const { return m_area; }
    QRect boxRect() const { return m_box; }
    bool boxVisible() const { return m_boxVisible; }
    const QImage& areaPicture() const { return m_areaPicture; }
    // The title or logo box as shown: its background colour see-through.
    const QImage& boxPicture() const { return m_boxCut; }

    // Draws the printed area with its top-left corner at the painter's origin.
    void paintArea(QPainter& painter, double pixelsPerTwip) const;
    // The printed area as the preview shows it, pixel for pixel.
    QImage renderArea() const;
    // The tooltip at a pixel of the printed area: a text's own, else the area's.
    QString toolTipAt(const QPoint& areaPixel) const;

    // Card picture numbers and stepping.
    int BackgroundIndex = 0;
    int TitleIndex = 0;
    PictureFamily backgrounds() const;
    PictureFamily titles() const;
    int CountCardBackgrounds() const { return backgrounds().count(); }
    int CountCardTitles() const { return titles().count(); }
    void LoadCardBackground();
    void LoadCardTitle();
    QToolBar* toolbar() const { return m_toolbar; }
    QToolButton* printButton() const { return m_printButton; }

    // Saves the printed area as the last capture (atomically; never through a link).
    bool CaptureToDump();
    // The print dialog under the title, then one page. A cancelled dialog prints nothing and
    // says nothing; a failed print says so.
    bool PrintDumpPicture(const QString& title);

public Q_SLOTS:
    void mnuClose_Click();

protected:
    QMenuBar* menuBar() const { return m_menuBar; }
    QAction* addMenu(const QString& name, const QString& captionNumber, QMenu* menu = nullptr);
    // The menu entries every card has: "&Print" prints the card, "&Close" closes the window.
    void addCardPrintMenu();
    void addCloseMenu();
    // A card's pictures at load: the base background and title.
    void LoadCardPictures();
    void addItem(const FaceItem& item);
    QList<FaceItem>& faceItems() { return m_items; }
    void updateArea();
    // The pictures: a file that is missing or unreadable leaves the picture shown before.
    bool loadAreaPicture(const QString& file);
    bool loadBoxPicture(const QString& file);
    void moveBox(int leftTwips);
    void setBoxVisible(bool visible);
    // Localises the menus; the window then lays itself out.
    void LocalizeMenus();
    // One print: the capture, the dialog under the title, one page.
    bool printFace(const QString& dialogTitle);
    // The card print with the dialog "Print Card".
    void PrintCard();
    void toolbarClick(const QString& key);
    // Which title family a card shows now.
    void setTitleFamily(const QString& family) { m_def.titleFamily = family; }

private:
    void buildToolbar();
    void paintItem(QPainter& painter, const FaceItem& item, double s) const;
    void reportPrintFailure() const;

    Definition m_def;
    QMenuBar* m_menuBar;
    QWidget* m_client;
    QWidget* m_area;
    QToolBar* m_toolbar = nullptr;
    QToolButton* m_printButton = nullptr;
    QList<FaceItem> m_items;
    QImage m_areaPicture;
    QRect m_box;
    bool m_boxVisible = true;
    QImage m_boxImage; // the box with its picture
    QImage m_boxCut;
};
