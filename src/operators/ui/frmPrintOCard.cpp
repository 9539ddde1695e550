/*
 * Shows a print preview of one operator's staff card. The fixed definition sets the preview size,
 * the bordered background picture area and the title family. The constructor adds the card's
 * lines, frame, captions and empty value labels as named face items, then calls Load. Load passes
 * the request's fields to LayOperatorCard and writes the texts, the ID colour, the visibility of
 * the second name row and the row tops it returns back into those items, looking each one up by
 * name. All the items must therefore exist before Load runs.
 */
#include "operators/ui/frmPrintOCard.h"

#include "operators/OperatorCardLayout.h"

namespace {
PrintPreviewForm::Definition definition()
{
    PrintPreviewForm::Definition d;
    d.name = QStringLiteral("frmPrintOCard");
    d.caption = QStringLiteral("Operator Card");
    d.innerTwips = QSize(4905, 3225);
    d.areaName = QStringLiteral("Picture2");
    d.areaTwips = QRect(60, 495, 4785, 2670);
    d.areaBorder = true;
    d.areaTip =
        QStringLiteral("This background file is called 'Bg.jpg' located in the <Skin> folder.");
    d.boxTwips = QRect(15, 15, 3300, 720);
    d.card = true;
    d.titleFamily = QStringLiteral("OCard");
    return d;
}
} // namespace

frmPrintOCard::frmPrintOCard(const OperatorCardRequest& request, QWidget* parent)
    : PrintPreviewForm(definition(), parent), m_request(request)
{
    addCardPrintMenu();
    addCloseMenu();

    addItem(FaceLine(QStringLiteral("Line1"), QLine(0, 735, 3345, 735)));
    addItem(FaceFrame(QStringLiteral("Shape1"), QRect(3345, 45, 1365, 1530), Qt::white));
    addItem(FaceText(QStringLiteral("Label1(0)"), QRect(150, 960, 1290, 240),
                     QStringLiteral("Optr. ID:")));
    addItem(FaceText(QStringLiteral("Label1(1)"), QRect(150, 1260, 1290, 240),
                     QStringLiteral("Name:")));
    addItem(FaceText(QStringLiteral("Label1(2)"), QRect(150, 1920, 1290, 240),
                     QStringLiteral("Scr. Name:")));
    addItem(FaceText(QStringLiteral("Label1(3)"), QRect(150, 2250, 1290, 240),
                     QStringLiteral("Contact:")));
    // Unlike the other value labels, which have a fixed width of 2280, the ID value starts with
    // zero width and has fitText set.
    FaceItem id = FaceText(QStringLiteral("Label2(0)"), QRect(1065, 960, 0, 225));
    id.fitText = true;
    addItem(id);
    addItem(FaceText(QStringLiteral("Label2(1)"), QRect(1065, 1260, 2280, 225)));
    addItem(FaceText(QStringLiteral("Label2(2)"), QRect(1065, 1590, 2280, 225)));
    addItem(FaceText(QStringLiteral("Label2(3)"), QRect(1065, 1920, 2280, 225)));
    addItem(FaceText(QStringLiteral("Label2(4)"), QRect(1065, 2250, 2280, 225)));
    addItem(FaceLine(QStringLiteral("Line2"), QLine(3300, 2265, 4635, 2265)));
    addItem(FaceText(QStringLiteral("lblLabels(5)"), QRect(3180, 2310, 1605, 255),
                     QStringLiteral("Manager Signature"), Qt::AlignHCenter));
    Load();
}

void frmPrintOCard::Load()
{
    LocalizeMenus();
    LoadCardPictures();

    OperatorCardValues v;
    // The layout works on its own copy of the request's five fields; m_request itself is never
    // changed here.
    v.OptrID = m_request.OptrID;
    v.OptrIDColor = m_request.OptrIDColor;
    v.OptrName = m_request.OptrName;
    v.OptrLogName = m_request.OptrLogName;
    v.OptrCon = m_request.OptrCon;
    const OperatorCardFace face = LayOperatorCard(v);
    // The five face values fill Label2(0) to Label2(4) in index order, so face.values must hold at
    // least five entries.
    for (int i = 0; i < 5; ++i)
        item(QStringLiteral("Label2(%1)").arg(i)).text = face.values[i];
    item(QStringLiteral("Label2(0)")).background = QColor(QRgb(face.idColour));
    item(QStringLiteral("Label2(2)")).visible = face.secondNameRow;
    // Only the tops of the screen-name and contact rows move, so their lefts, widths and heights
    // stay as set in the constructor, while the face decides how far down they sit.
    item(QStringLiteral("Label1(2)")).rect.moveTop(face.screenNameTop);
    item(QStringLiteral("Label1(3)")).rect.moveTop(face.contactTop);
    item(QStringLiteral("Label2(3)")).rect.moveTop(face.loginTop);
    item(QStringLiteral("Label2(4)")).rect.moveTop(face.contactValueTop);
    // This comes last so the area is updated after every text, colour, visibility and position
    // change above.
    updateArea();
}
