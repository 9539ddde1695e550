/*
 * Builds the print preview of a booking receipt from a BookingReceiptRequest. The constructor lays
 * out the rules, captions and value labels on the face in twips and adds a Print menu whose four
 * entries each call PrintReceipt with their own ReceiptPart. It also adds an editable extra-charge
 * box and then calls Load, which fills every value label from FillReceipt. Text1_Change rewrites
 * the extra-charge and total labels as the box changes. PrintReceipt hides the box and the groups
 * HiddenWhilePrinting names, prints, and shows them again from a destructor.
 */
#include "bookings/ui/frmPrintBRcpt.h"

#include "data/Codecs.h"
#include "data/Options.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "windows/EntryFilter.h"
#include "windows/Twips.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>

namespace {
// Fixed geometry in twips: the window's inner size, the picture area that carries the receipt
// background, and the box that carries the logo.
PrintPreviewForm::Definition definition()
{
    PrintPreviewForm::Definition d;
    d.name = QStringLiteral("frmPrintBRcpt");
    d.caption = QStringLiteral("Booking Receipt");
    d.innerTwips = QSize(7620, 4770);
    d.areaName = QStringLiteral("Picture1");
    d.areaTwips = QRect(105, 45, 7485, 4650);
    d.areaTip =
        QStringLiteral("This background file is called 'RcptBg.jpg' located in the <Skin> folder.");
    d.boxTwips = QRect(120, 105, 7230, 1125);
    return d;
}

// Item names are built here, and ShowReceiptParts sorts items into values, captions and lines by
// these same prefixes, so a change to one format must be matched there.
QString value(int i)
{
    return QStringLiteral("Label1(%1)").arg(i);
}
QString caption(int i)
{
    return QStringLiteral("lblLabels(%1)").arg(i);
}
QString line(int i)
{
    return QStringLiteral("Line1(%1)").arg(i);
}
} // namespace

frmPrintBRcpt::frmPrintBRcpt(const BookingReceiptRequest& request, QWidget* parent)
    : PrintPreviewForm(definition(), parent), m_request(request)
{
    auto* printMenu = new QMenu(this);
    addMenu(QStringLiteral("mnuPrint"), QStringLiteral("1062"), printMenu);
    const struct
    {
        const char* name;
        const char* caption;
        ReceiptPart part;
    } entries[] = {{"mnuPText", "1068", ReceiptPart::Data},
                   {"mnuPLogo", "1069", ReceiptPart::Logo},
                   {"mnuPOutline", "1070", ReceiptPart::Outline},
                   {"mnuPAll", "1071", ReceiptPart::All}};
    for (const auto& e : entries) {
        QAction* a = printMenu->addAction(QLatin1String(e.caption));
        a->setObjectName(QLatin1String(e.name));
        // The part is copied into the lambda by value, so each action prints the part of its own
        // entry rather than the loop's last one.
        const ReceiptPart part = e.part;
        connect(a, &QAction::triggered, this, [this, part] { PrintReceipt(part); });
    }
    addCloseMenu();

    const int right = 7305, rightLower = 7290;
    addItem(FaceLine(line(0), QLine(135, 1755, right, 1755), 2));
    addItem(FaceLine(line(1), QLine(135, 1830, right, 1830)));
    addItem(FaceLine(line(2), QLine(135, 4005, rightLower, 4005)));
    addItem(FaceLine(line(3), QLine(135, 4440, rightLower, 4440)));
    addItem(FaceLine(line(4), QLine(135, 4500, rightLower, 4500), 2));

    // The index is the n of lblLabels(n), not the row order; entries without a tip pass a null
    // pointer, which gives an empty tip.
    const struct
    {
        int index;
        const char* text;
        int left, top, width;
        const char* tip;
    } captions[] = {{10, "Op. ID.:", 345, 1425, 675, "Operator identification number."},
                    {9, "Ref. #:", 3285, 1425, 690, "Reference number."},
                    {0, "User ID:", 345, 2130, 1005, nullptr},
                    {1, "Date:", 3285, 2130, 1170, nullptr},
                    {2, "Duration:", 345, 2595, 1005, nullptr},
                    {3, "Time Start:", 345, 3075, 1005, nullptr},
                    {4, "Time End:", 345, 3540, 1005, nullptr},
                    {5, "Payment:", 3285, 2595, 1170, nullptr},
                    {6, "Overdue:", 3285, 3075, 1170, nullptr},
                    {7, "Extra Charge:", 3285, 3540, 1170, nullptr},
                    {8, "Total Payment:", 3285, 4125, 1155, nullptr}};
    for (const auto& c : captions) {
        FaceItem text =
            FaceText(caption(c.index), QRect(c.left, c.top, c.width, 255), QLatin1String(c.text));
        text.tip = QLatin1String(c.tip);
        addItem(text);
    }

    // The operator value Label1(0) is given zero width with fitText set; its background is chosen
    // later in Load.
    FaceItem op = FaceText(value(0), QRect(1230, 1425, 0, 195));
    op.fitText = true;
    addItem(op);
    // Together with Label1(0) these cover Label1(1) to Label1(14), so all 15 labels Load writes
    // exist; the four amount labels at left 4920 are right-aligned.
    const struct
    {
        int index;
        int left, top, width;
        bool right;
    } values[] = {
        {14, 4095, 1425, 1965, false}, {1, 1230, 2130, 1965, false}, {5, 4410, 2130, 1965, false},
        {2, 1230, 2595, 1965, false},  {3, 1230, 3075, 1965, false}, {4, 1230, 3540, 1965, false},
        {10, 4410, 2595, 450, false},  {6, 4920, 2595, 1965, true},  {11, 4410, 3075, 450, false},
        {7, 4920, 3075, 1965, true},   {12, 4410, 3540, 450, false}, {8, 4920, 3540, 1965, true},
        {13, 4410, 4125, 450, false},  {9, 4920, 4125, 1965, true}};
    for (const auto& v : values)
        addItem(FaceText(value(v.index), QRect(v.left, v.top, v.width, 195), {},
                         v.right ? Qt::AlignRight : Qt::AlignLeft));

    // The box lies over the extra-charge amount, which shows only in print.
    Text1 = new QLineEdit(area());
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(4875, 3480, 2055, 285));
    Text1->setAlignment(Qt::AlignRight);
    Text1->setMaxLength(10);
    // Accepts digits with an optional point and at most two decimals: "12.5" and "." pass,
    // "12.345" is refused, and an empty box passes so Text1_Change can reset it.
    Text1->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*(\\.[0-9]{0,2})?")), Text1));
    Text1->setText(QStringLiteral("0.00"));
    // Entering the box selects its amount, so what is typed replaces it.
    EntryFilter::apply(Text1, EntryFilter::Keys::Money, EntryFilter::Select::All);
    connect(Text1, &QLineEdit::textChanged, this, &frmPrintBRcpt::Text1_Change);
    // Load comes last because it writes into items and the box picture that must already have been
    // added.
    Load();
}

void frmPrintBRcpt::Load()
{
    LocalizeMenus();
    loadAreaPicture(SkinFolder() + QStringLiteral("RcptBg.jpg"));
    // The logo is flat colour cut out by its ground, so it comes as a lossless picture; a
    // café's own logo of the lossy kind still shows where there is no lossless one.
    if (!loadBoxPicture(SkinFolder() + QStringLiteral("RcptLogo.bmp")))
        loadBoxPicture(SkinFolder() + QStringLiteral("RcptLogo.jpg"));
    // Only the request's booking fields go into FillReceipt, with the current operator, the
    // currency symbol option and today's date.
    ReceiptValues v;
    v.BookNum = m_request.BookNum;
    v.UserID = m_request.UserID;
    v.BookDate = m_request.BookDate;
    v.BookDur = m_request.BookDur;
    v.TimeStart = m_request.TimeStart;
    v.TimeEnd = m_request.TimeEnd;
    v.Payment = m_request.Payment;
    v.OPayment = m_request.OPayment;
    const ReceiptFace face = FillReceipt(v, CurrentOpCode, GetOptionText(QStringLiteral("CurSym")),
                                         Clock::instance().now().date());
    for (int i = 0; i < 15; ++i)
        item(value(i)).text = face.labels[i];
    // The operator label gets a grey ground (E0E0E0) when the face asks for it, white otherwise.
    item(value(0)).background = face.operatorOnGrey ? QColor(0xE0, 0xE0, 0xE0) : QColor(Qt::white);
    updateArea();
}

void frmPrintBRcpt::Text1_Change()
{
    // setText emits textChanged again, so the reset re-enters this slot and computes with "0.00";
    // the return avoids a second update.
    if (Text1->text().isEmpty()) {
        Text1->setText(QStringLiteral("0.00")); // handled as a change of its own
        return;
    }
    // The box takes only amounts, so the total always goes with the amount shown.
    const std::optional<double> extra = ExtraCharge(Text1->text());
    // Text the validator lets through but ExtraCharge rejects, such as ".", leaves both labels as
    // they were.
    if (!extra)
        return;
    item(value(8)).text = FormatMoney(*extra);
    // The total is recomputed from the request's payment and overdue payment plus the typed amount
    // each time.
    item(value(9)).text = ReceiptTotal(m_request.Payment, m_request.OPayment, *extra);
    updateArea();
}

void frmPrintBRcpt::ShowReceiptParts(ReceiptPart part, bool visible)
{
    // Only the groups the part marks as hidden are touched; items of other groups keep their
    // visibility, and calling with true undoes the hiding.
    const ReceiptHidden hidden = HiddenWhilePrinting(part);
    for (FaceItem& i : faceItems()) {
        const bool isValue = i.name.startsWith(QLatin1String("Label1("));
        const bool isCaption = i.name.startsWith(QLatin1String("lblLabels("));
        const bool isLine = i.name.startsWith(QLatin1String("Line1("));
        if ((isValue && hidden.values) || (isCaption && hidden.captions) ||
            (isLine && hidden.lines))
            i.visible = visible;
    }
    if (hidden.logo)
        setBoxVisible(visible);
    updateArea();
}

void frmPrintBRcpt::PrintReceipt(ReceiptPart part)
{
    Text1->hide();
    ShowReceiptParts(part, false);
    // The window is put back whatever happens in between.
    struct Restore
    {
        frmPrintBRcpt* form;
        ReceiptPart part;
        ~Restore()
        {
            form->ShowReceiptParts(part, true);
            form->Text1->show();
        }
    } restore{this, part};
    printFace(QStringLiteral("Print Receipt"));
}
