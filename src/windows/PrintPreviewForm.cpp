/*
 * Implements the card and receipt preview window. A list of FaceItems, an area picture and a title
 * box are all drawn by paintArea, which serves the on-screen AreaView, the captured image and the
 * printer page at different scales. The window's users add items and menus, load pictures and call
 * printFace, which first saves a capture of the area to the dump file and then prints one page
 * through a replaceable dialog runner. Card windows also get a toolbar whose actions step
 * BackgroundIndex and TitleIndex through picture families in the Skin folder.
 */
#include "windows/PrintPreviewForm.h"

#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/ui/CloseBoxFrame.h"
#include "platform/ui/PrinterSettings.h"
#include "windows/LocalizeForm.h"
#include "windows/MainServices.h"
#include "windows/Twips.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
// Texts are drawn at one size on every device: 7.5 points, narrow, so that the captions of
// the cards fit before their values.
constexpr int kFontTwips = 150;
// One screen pixel of the design.
constexpr int kPixelTwips = 15;
// The preview shows the face at the windows' scale.
constexpr double kScreenScale = kTwipScale / kPixelTwips;

// The dialog edits the printer settings in place; the result is true only when the user accepts.
bool defaultPrintDialog(QPrinter& printer, const QString& title, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    SetCloseBoxFrame(&dialog);
    dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted;
}

PrintPreviewForm::PrintDialogRunner& printDialogRunner()
{
    // A function-local static, so one runner is shared by every preview window and
    // SetPrintDialogRunner replaces it for all of them.
    static PrintPreviewForm::PrintDialogRunner runner = defaultPrintDialog;
    return runner;
}

QRectF scaled(const QRect& r, double s)
{
    // Turns twips into device units. At 600 dpi, s is 600/1440, about 0.4167, so a 1440-twip width
    // becomes 600 dots.
    return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s);
}

// Every pixel of the top-left pixel's colour becomes see-through, unless no pixel differs
// from it: then the whole box shows, as a window region with no pixel in it would.
QImage cutBackground(const QImage& box)
{
    // The conversion to ARGB32 lets pixels take an alpha value. A null image, for example a box
    // narrower than one design pixel, is returned unchanged before pixel(0, 0) is read.
    QImage out = box.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    // Alpha is forced opaque on the key and on every compared pixel, so only the RGB values decide
    // a match.
    const QRgb key = out.pixel(0, 0) | 0xff000000u;
    bool differs = false;
    for (int y = 0; y < out.height() && !differs; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(out.constScanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xff000000u) != key) {
                differs = true;
                break;
            }
    }
    // A box of one uniform colour is returned whole rather than cut to nothing.
    if (!differs)
        return out;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xff000000u) == key)
                line[x] = 0;
    }
    return out;
}

// Small pictures of our own for the card toolbar.
QIcon toolIcon(const QString& key)
{
    // The 16 by 16 size matches the icon size that buildToolbar sets.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    // Draws a filled triangle 7 wide and 10 tall, starting at x and pointing right or left.
    auto arrow = [&p](bool right, const QColor& colour, double x) {
        QPainterPath path;
        if (right) {
            path.moveTo(x, 3);
            path.lineTo(x + 7, 8);
            path.lineTo(x, 13);
        } else {
            path.moveTo(x + 7, 3);
            path.lineTo(x, 8);
            path.lineTo(x + 7, 13);
        }
        path.closeSubpath();
        p.setBrush(colour);
        p.drawPath(path);
    };
    const QColor blue(40, 110, 200), green(40, 150, 70);
    if (key == QLatin1String("Print")) {
        p.setBrush(Qt::white);
        // The half-pixel offsets put the 1-pixel pen strokes on pixel centres, which keeps them
        // sharp.
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
    } else if (key == QLatin1String("Back")) {
        arrow(false, blue, 4);
    } else if (key == QLatin1String("Forward")) {
        arrow(true, blue, 5);
    } else if (key == QLatin1String("BackT")) {
        arrow(false, green, 1);
        arrow(false, green, 7);
    } else if (key == QLatin1String("NextT")) {
        arrow(true, green, 1);
        arrow(true, green, 8);
    } else if (key == QLatin1String("Delete")) {
        p.setPen(QPen(QColor(190, 30, 30), 2.5));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    // An unknown key gives a blank, transparent icon.
    return QIcon(pm);
}

// The printed area draws the preview's face.
class AreaView : public QWidget
{
public:
    AreaView(const PrintPreviewForm* form, QWidget* parent) : QWidget(parent), m_form(form) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_form->paintArea(p, kScreenScale);
    }
    bool event(QEvent* e) override
    {
        // Tooltip events are always consumed, so QWidget::event never shows the widget's own tip.
        // An empty tip also hides any tip already shown.
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            const QString tip = m_form->toolTipAt(help->pos());
            if (tip.isEmpty()) {
                QToolTip::hideText();
                e->ignore();
            } else {
                QToolTip::showText(help->globalPos(), tip, this);
            }
            return true;
        }
        return QWidget::event(e);
    }

private:
    const PrintPreviewForm* m_form;
};
} // namespace

FaceItem FaceText(const QString& name, const QRect& rect, const QString& text, Qt::Alignment align)
{
    // Fields that are not set keep their defaults: Text kind, 1-pixel thickness, visible and no
    // tip.
    FaceItem i;
    i.name = name;
    i.rect = rect;
    i.text = text;
    i.align = align;
    return i;
}

FaceItem FaceLine(const QString& name, const QLine& line, int pixels)
{
    FaceItem i;
    i.name = name;
    i.kind = FaceItem::Kind::Line;
    i.line = line;
    i.pixels = pixels;
    return i;
}

FaceItem FaceFrame(const QString& name, const QRect& rect, const QColor& fill)
{
    FaceItem i;
    i.name = name;
    i.kind = FaceItem::Kind::Frame;
    i.rect = rect;
    i.background = fill;
    return i;
}

void PrintPreviewForm::SetPrintDialogRunner(PrintDialogRunner runner)
{
    // An empty runner brings back the default dialog, so the stored runner is never empty when
    // PrintDumpPicture calls it.
    printDialogRunner() = runner ? std::move(runner) : PrintDialogRunner(defaultPrintDialog);
}

QString PrintPreviewForm::SkinFolder()
{
    return GetAppPath() + QStringLiteral("Skin/");
}

QString PrintPreviewForm::DumpFile()
{
    const QString data = GetDataPath();
    // The result is empty when no data path is known, and CaptureToDump then saves nothing.
    return data.isEmpty() ? QString() : data + QStringLiteral("Skin/Dump.bmp");
}

PrintPreviewForm::PrintPreviewForm(const Definition& def, QWidget* parent)
    : QWidget(parent), m_def(def)
{
    setObjectName(def.name);
    setWindowTitle(def.caption);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menuBar = new QMenuBar(this);
    // A non-native bar stays inside the window's layout, so it counts in the size hint that
    // LocalizeMenus fixes.
    m_menuBar->setNativeMenuBar(false);
    layout->setMenuBar(m_menuBar);
    m_client = new QWidget(this);
    m_client->setFixedSize(TwipsSize(def.innerTwips.width(), def.innerTwips.height()));
    layout->addWidget(m_client);

    // The area is placed by areaTwips inside the client, below the menu bar.
    m_area = new AreaView(this, m_client);
    m_area->setObjectName(def.areaName);
    m_area->setGeometry(TwipsRect(def.areaTwips.x(), def.areaTwips.y(), def.areaTwips.width(),
                                  def.areaTwips.height()));
    m_area->setToolTip(def.areaTip);

    m_box = def.boxTwips;
    // The box image is in design pixels, at 15 twips each: a box of 1500 by 600 twips gives a 100
    // by 40 image. It starts uniformly white, so the cut shows a white box until a picture is
    // loaded.
    m_boxImage = QImage(def.boxTwips.width() / kPixelTwips, def.boxTwips.height() / kPixelTwips,
                        QImage::Format_RGB32);
    m_boxImage.fill(Qt::white);
    m_boxCut = cutBackground(m_boxImage);

    // Only cards get the toolbar; in other windows toolbar() and printButton() stay null.
    if (def.card)
        buildToolbar();
}

void PrintPreviewForm::buildToolbar()
{
    m_toolbar = new QToolBar(m_client);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setGeometry(0, 0, m_client->width(), Twips(420));
    m_toolbar->setIconSize(QSize(16, 16));
    struct Button
    {
        const char* key;
        const char* tip;
        const char* icon;
    };
    // Null entries become separators. The key names the action and selects the branch in
    // toolbarClick, while the icon selects the drawing, so Next is drawn as Forward and Close as
    // Delete.
    const Button buttons[] = {{"Print", "Print", "Print"},
                              {nullptr, nullptr, nullptr},
                              {"Back", "Previous Background", "Back"},
                              {"Next", "Next Background", "Forward"},
                              {nullptr, nullptr, nullptr},
                              {"BackT", "Previous Title", "BackT"},
                              {"NextT", "Next Title", "NextT"},
                              {nullptr, nullptr, nullptr},
                              {"Close", "Close", "Delete"}};
    for (const Button& b : buttons) {
        if (!b.key) {
            m_toolbar->addSeparator();
            continue;
        }
        const QString key = QLatin1String(b.key);
        QAction* a = m_toolbar->addAction(toolIcon(QLatin1String(b.icon)), key);
        a->setObjectName(key);
        a->setData(key);
        a->setToolTip(QLatin1String(b.tip));
        // The key is captured by value, so each action reports its own key.
        connect(a, &QAction::triggered, this, [this, key] { toolbarClick(key); });
        if (key == QLatin1String("Print"))
            m_printButton = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(a));
    }
}

QAction* PrintPreviewForm::addMenu(const QString& name, const QString& captionNumber, QMenu* menu)
{
    QAction* a = nullptr;
    // With a submenu, both the menu and its action on the bar get the name. Without one, a plain
    // action is added to the bar.
    if (menu) {
        menu->setTitle(captionNumber);
        menu->setObjectName(name);
        a = m_menuBar->addMenu(menu);
    } else {
        a = m_menuBar->addAction(captionNumber);
    }
    a->setObjectName(name);
    return a;
}

void PrintPreviewForm::addCardPrintMenu()
{
    // Choosing this menu entry runs PrintCard.
    connect(addMenu(QStringLiteral("mnuPrint"), QStringLiteral("1062")), &QAction::triggered, this,
            &PrintPreviewForm::PrintCard);
}

void PrintPreviewForm::addCloseMenu()
{
    connect(addMenu(QStringLiteral("mnuClose"), QStringLiteral("1063")), &QAction::triggered, this,
            &PrintPreviewForm::mnuClose_Click);
}

void PrintPreviewForm::LocalizeMenus()
{
    // Localisation can replace the title and change the menu texts. The fixed caption is restored
    // afterwards, and the size is fixed only after localisation, from the new size hint.
    LocalizeForm(this);
    // The window's caption is fixed.
    setWindowTitle(m_def.caption);
    setFixedSize(sizeHint());
}

void PrintPreviewForm::mnuClose_Click()
{
    CloseChildWindow(this);
}

// --- the face ---------------------------------------------------------------------------

void PrintPreviewForm::addItem(const FaceItem& item)
{
    m_items.append(item);
}

FaceItem& PrintPreviewForm::item(const QString& name)
{
    // With duplicate names the first item added wins, here and in findItem.
    for (FaceItem& i : m_items)
        if (i.name == name)
            return i;
    // An unknown name aborts the program. findItem is the lookup that reports a missing name with
    // null.
    qFatal("no face item %s", qPrintable(name));
}

const FaceItem* PrintPreviewForm::findItem(const QString& name) const
{
    for (const FaceItem& i : m_items)
        if (i.name == name)
            return &i;
    return nullptr;
}

void PrintPreviewForm::updateArea()
{
    // The repaint is scheduled, not immediate, so several changes in one step paint only once.
    m_area->update();
}

bool PrintPreviewForm::loadAreaPicture(const QString& file)
{
    QImage picture;
    // A missing or unreadable file leaves the current picture and the result false.
    if (!QFileInfo(file).isFile() || !picture.load(file))
        return false;
    m_areaPicture = picture;
    updateArea();
    return true;
}

bool PrintPreviewForm::loadBoxPicture(const QString& file)
{
    QImage picture;
    const bool loaded = QFileInfo(file).isFile() && picture.load(file);
    if (loaded) {
        // The picture is drawn over white from the top-left corner. A larger picture is cropped to
        // the box, and a smaller one leaves white margins.
        m_boxImage.fill(Qt::white);
        QPainter p(&m_boxImage);
        p.drawImage(0, 0, picture);
    }
    // The cut follows what the box shows, also when the new picture could not be read.
    m_boxCut = cutBackground(m_boxImage);
    updateArea();
    return loaded;
}

void PrintPreviewForm::moveBox(int leftTwips)
{
    // Only the left edge moves; the width is kept.
    m_box.moveLeft(leftTwips);
    updateArea();
}

void PrintPreviewForm::setBoxVisible(bool visible)
{
    m_boxVisible = visible;
    updateArea();
}

void PrintPreviewForm::paintArea(QPainter& p, double s) const
{
    // Painting order decides what lies on top: the white ground, then the picture, then the
    // visible items in list order, and the title box last.
    const QRect whole(QPoint(0, 0), m_def.areaTwips.size());
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(scaled(whole, s), Qt::white);
    // With a border, the content is shifted in by one design pixel and clipped, so nothing covers
    // the border drawn after restore.
    const int inset = m_def.areaBorder ? kPixelTwips : 0;
    const QRect inner = whole.adjusted(inset, inset, -inset, -inset);
    p.setClipRect(scaled(inner, s));
    p.translate(inset * s, inset * s);
    if (!m_areaPicture.isNull())
        p.drawImage(QRectF(0, 0, m_areaPicture.width() * kPixelTwips * s,
                           m_areaPicture.height() * kPixelTwips * s),
                    m_areaPicture);
    for (const FaceItem& i : m_items)
        if (i.visible)
            paintItem(p, i, s);
    if (m_boxVisible)
        p.drawImage(scaled(m_box, s), m_boxCut);
    p.restore();
    if (m_def.areaBorder) {
        p.save();
        // The pen is one design pixel wide. The rectangle shrinks by half the pen so the whole
        // stroke lies inside the area.
        const double w = kPixelTwips * s;
        p.setPen(QPen(Qt::black, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(scaled(whole, s).adjusted(w / 2, w / 2, -w / 2, -w / 2));
        p.restore();
    }
}

QString PrintPreviewForm::toolTipAt(const QPoint& areaPixel) const
{
    const double inset = m_def.areaBorder ? kPixelTwips : 0;
    // Widget pixels are turned back into twips and the border inset is removed, so the point
    // matches item rectangles, which start at the inner origin.
    const QPointF twips(areaPixel.x() / kScreenScale - inset, areaPixel.y() / kScreenScale - inset);
    // The last drawn lies on top.
    for (auto i = m_items.crbegin(); i != m_items.crend(); ++i)
        if (i->visible && i->kind == FaceItem::Kind::Text && !i->tip.isEmpty() &&
            QRectF(i->rect).contains(twips))
            return i->tip;
    return m_def.areaTip;
}

void PrintPreviewForm::paintItem(QPainter& p, const FaceItem& i, double s) const
{
    switch (i.kind) {
    case FaceItem::Kind::Line: {
        p.setPen(
            QPen(Qt::black, std::max(1.0, i.pixels * kPixelTwips * s), Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QLineF(i.line.x1() * s, i.line.y1() * s, i.line.x2() * s, i.line.y2() * s));
        break;
    }
    case FaceItem::Kind::Frame: {
        const double w = std::max(1.0, i.pixels * kPixelTwips * s);
        p.setPen(QPen(Qt::black, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(i.background.isValid() ? QBrush(i.background) : QBrush(Qt::NoBrush));
        // Frames are stroked inside their rectangle. A 2-pixel frame at 600 dpi has a pen of 2 ×
        // 15 × 0.4167, or 12.5 dots, and the rectangle shrinks by 6.25 on each side.
        p.drawRect(scaled(i.rect, s).adjusted(w / 2, w / 2, -w / 2, -w / 2));
        break;
    }
    case FaceItem::Kind::Text: {
        QFont f = font();
        f.setStretch(QFont::SemiCondensed);
        // The font size follows the scale: at 600 dpi, 150 × 0.4167 is 62.5, which rounds to 63
        // pixels. The minimum of 1 keeps a zero size away.
        f.setPixelSize(std::max(1, qRound(kFontTwips * s)));
        p.setFont(f);
        QRectF r = scaled(i.rect, s);
        if (i.fitText)
            r.setWidth(p.fontMetrics().horizontalAdvance(i.text));
        if (i.background.isValid() && r.width() > 0)
            p.fillRect(r, i.background);
        p.setPen(Qt::black);
        // The text is always top-aligned, with the item's alignment added. TextSingleLine keeps
        // line breaks from starting new lines.
        p.drawText(r, int(i.align) | Qt::AlignTop | Qt::TextSingleLine, i.text);
        break;
    }
    }
}

QImage PrintPreviewForm::renderArea() const
{
    // The image has the AreaView's own size at screen scale, so it matches the preview pixel for
    // pixel.
    const QSize size = TwipsSize(m_def.areaTwips.width(), m_def.areaTwips.height());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paintArea(p, kScreenScale);
    return image;
}

// --- card pictures -------------------------------------------------------------------------

PictureFamily PrintPreviewForm::backgrounds() const
{
    // A new family is made on every call, so counts and steps see files added to the folder since.
    return PictureFamily(SkinFolder(), QStringLiteral("Bg"), QStringLiteral(".jpg"));
}

PictureFamily PrintPreviewForm::titles() const
{
    return PictureFamily(SkinFolder(), m_def.titleFamily, QStringLiteral(".bmp"));
}

void PrintPreviewForm::LoadCardPictures()
{
    // Both indexes go back to 0, the base files.
    BackgroundIndex = 0;
    TitleIndex = 0;
    LoadCardBackground();
    LoadCardTitle();
}

void PrintPreviewForm::LoadCardBackground()
{
    // A missing file leaves the old picture, although the index has already changed.
    loadAreaPicture(backgrounds().file(BackgroundIndex));
}

void PrintPreviewForm::LoadCardTitle()
{
    loadBoxPicture(titles().file(TitleIndex));
}

void PrintPreviewForm::toolbarClick(const QString& key)
{
    if (key == QLatin1String("Print")) {
        PrintCard();
    } else if (key == QLatin1String("Next")) {
        BackgroundIndex = backgrounds().next(BackgroundIndex);
        LoadCardBackground();
    } else if (key == QLatin1String("Back")) {
        // With no backgrounds, previous gives -1, whose file does not exist, so the picture stays
        // as it was.
        BackgroundIndex = backgrounds().previous(BackgroundIndex);
        LoadCardBackground();
    } else if (key == QLatin1String("NextT")) {
        TitleIndex = titles().next(TitleIndex);
        LoadCardTitle();
    } else if (key == QLatin1String("BackT")) {
        TitleIndex = titles().previous(TitleIndex);
        LoadCardTitle();
    } else if (key == QLatin1String("Close")) {
        mnuClose_Click();
    }
}

// --- capture and print -------------------------------------------------------------------

bool PrintPreviewForm::CaptureToDump()
{
    const QString file = DumpFile();
    if (file.isEmpty())
        return false;
    // The folder that would hold the capture must not be a link or an existing non-folder.
    const QFileInfo folder(QFileInfo(file).path());
    // The capture goes to our own folder only: never through a link someone put there.
    if (folder.isSymLink() || (folder.exists() && !folder.isDir()))
        return false;
    if (!MakePrivateFolder(folder.filePath()))
        return false;
    // An existing link at the file path is removed so the save cannot write through it. If it
    // cannot be removed, nothing is saved.
    if (QFileInfo(file).isSymLink() && !QFile::remove(file))
        return false;
    // The capture shows a member's card: a new one is readable by its owner only, and the
    // save keeps the mode of the file it replaces.
    const bool made = !QFileInfo::exists(file) && CreatePrivateFile(file);
    QSaveFile out(file);
    // If a temporary file and rename are not possible, the save fails instead of overwriting the
    // capture in place.
    out.setDirectWriteFallback(false);
    bool saved = out.open(QIODevice::WriteOnly);
    if (saved && !renderArea().save(&out, "BMP")) {
        // Cancelling makes the commit fail and discards the temporary file, so the previous
        // capture stays.
        out.cancelWriting();
        saved = false;
    }
    saved = saved && out.commit();
    if (!saved && made)
        QFile::remove(file);
    return saved;
}

bool PrintPreviewForm::PrintDumpPicture(const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    // The saved settings are loaded before the dialog runs, so the dialog starts from them.
    LoadPrinterSettings(printer);
    printer.setDocName(windowTitle());
    // A cancelled dialog returns false without any message.
    if (!printDialogRunner()(printer, title, this))
        return false;
    QPainter p;
    if (!p.begin(&printer)) {
        reportPrintFailure();
        return false;
    }
    // The card's own size: a twip is 1/1440 inch on paper as on the screen.
    paintArea(p, printer.resolution() / 1440.0);
    const bool ended = p.end();
    // A painter that fails to finish or a printer in its error state is reported once, and the
    // result is false.
    if (!ended || printer.printerState() == QPrinter::Error) {
        reportPrintFailure();
        return false;
    }
    return true;
}

void PrintPreviewForm::reportPrintFailure() const
{
    // The message names a card or a receipt according to the definition.
    AgentSay(m_def.card ? QStringLiteral("The card could not be printed.")
                        : QStringLiteral("The receipt could not be printed."),
             QStringLiteral("Print Error"), QStringLiteral("Alert"), false, true, false, true);
}

bool PrintPreviewForm::printFace(const QString& dialogTitle)
{
    // The printed page does not depend on the capture; a capture that cannot be saved is
    // no reason to refuse the print.
    if (!CaptureToDump())
        qWarning("the capture could not be saved to %s", qPrintable(DumpFile()));
    return PrintDumpPicture(dialogTitle);
}

void PrintPreviewForm::PrintCard()
{
    // The result is dropped because failures are already reported to the user.
    printFace(QStringLiteral("Print Card"));
}
