/*
 * Builds the print preview of a member's card, shown as either the membership or the prepaid
 * layout. The constructor adds the card print menu, a Layout menu and a drop-down on the Print
 * button, both wired to the same two layout slots, then places the fixed face items and calls
 * Load. Load picks the first layout from nCardType, and lay recomputes the face through
 * LayMemberCard, then rewrites, moves or hides items and switches the title family. m_shown
 * records the card shown, so choosing the same card again does nothing.
 */
#include "bookings/ui/frmPrintMCard.h"

#include "data/Options.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace {
PrintPreviewForm::Definition definition(int cardType)
{
    PrintPreviewForm::Definition d;
    d.name = QStringLiteral("frmPrintMCard");
    d.caption = QStringLiteral("Membership Card");
    d.innerTwips = QSize(4905, 3195);
    d.areaName = QStringLiteral("Picture2");
    d.areaTwips = QRect(60, 465, 4785, 2670);
    d.areaBorder = true;
    d.areaTip =
        QStringLiteral("This background file is called 'Bg.jpg' located in the <Skin> folder.");
    d.boxTwips = QRect(MemberCard::kTitleLeft, 0, MemberCard::kTitleWidth, 870);
    d.card = true;
    // Card type 1 starts with the MCard titles, any other value with PCard; lay sets the family
    // again for each card it lays.
    d.titleFamily = cardType == 1 ? QStringLiteral("MCard") : QStringLiteral("PCard");
    return d;
}

} // namespace

frmPrintMCard::frmPrintMCard(const MemberCardRequest& request, QWidget* parent)
    : PrintPreviewForm(definition(request.nCardType), parent), m_request(request)
{
    addCardPrintMenu();
    auto* layoutMenu = new QMenu(this);
    addMenu(QStringLiteral("mnuLayout"), QStringLiteral("1081"), layoutMenu);
    QAction* memCard = layoutMenu->addAction(QStringLiteral("1079"));
    memCard->setObjectName(QStringLiteral("mnuPrintMemCard"));
    QAction* preCard = layoutMenu->addAction(QStringLiteral("1080"));
    preCard->setObjectName(QStringLiteral("mnuPrintPreCard"));
    addCloseMenu();
    connect(memCard, &QAction::triggered, this, &frmPrintMCard::MemberCardLayout);
    connect(preCard, &QAction::triggered, this, &frmPrintMCard::PrepaidCardLayout);

    // The Print button's drop-down switches the card; the button itself prints.
    auto* cards = new QMenu(this);
    QAction* dropMem = cards->addAction(QStringLiteral("Membership Card"));
    dropMem->setObjectName(QStringLiteral("MemCard"));
    QAction* dropPre = cards->addAction(QStringLiteral("Prepaid Card"));
    dropPre->setObjectName(QStringLiteral("PreCard"));
    connect(dropMem, &QAction::triggered, this, &frmPrintMCard::MemberCardLayout);
    connect(dropPre, &QAction::triggered, this, &frmPrintMCard::PrepaidCardLayout);
    printButton()->setMenu(cards);
    // In this mode a click on the button prints and its arrow opens the card menu.
    printButton()->setPopupMode(QToolButton::MenuButtonPopup);

    // The rule runs from kRuleEnd to 0 at height 885; lay moves its first point to the face's
    // ruleEnd.
    addItem(FaceLine(QStringLiteral("Line2"), QLine(MemberCard::kRuleEnd, 885, 0, 885)));
    addItem(FaceFrame(QStringLiteral("Shape1"), QRect(3315, 60, 1380, 1500)));
    addItem(FaceLine(QStringLiteral("Line1"), QLine(4650, 2280, 3315, 2280)));
    addItem(FaceText(QStringLiteral("lblLabels(5)"), QRect(3195, 2325, 1605, 255),
                     QStringLiteral("Officer Signature"), Qt::AlignHCenter));
    addItem(FaceText(QStringLiteral("Label1(0)"), QRect(135, 1170, 1290, 240)));
    // The member number label has zero width and fitText set; lay gives it the member's colour as
    // background.
    FaceItem id = FaceText(QStringLiteral("Label2(0)"), QRect(1110, 1170, 0, 225));
    id.fitText = true;
    addItem(id);
    addItem(FaceText(QStringLiteral("Label1(1)"), QRect(135, 1485, 1290, 240)));
    addItem(FaceText(QStringLiteral("Label2(1)"), QRect(1110, 1485, 2160, 225)));
    addItem(FaceText(QStringLiteral("Label2(2)"),
                     QRect(1110, MemberCard::kSecondNameRowTop, 2160, 225)));
    addItem(FaceText(QStringLiteral("Label1(2)"), QRect(135, MemberCard::kThirdRowTop, 1290, 240)));
    addItem(
        FaceText(QStringLiteral("Label2(3)"), QRect(1110, MemberCard::kThirdRowTop, 2160, 225)));
    Load();
}

void frmPrintMCard::Load()
{
    LocalizeMenus();
    LoadCardPictures();
    // The same test as in definition: 1 is the membership card, anything else the prepaid one.
    lay(m_request.nCardType == 1 ? MemberCardKind::Membership : MemberCardKind::Prepaid);
}

void frmPrintMCard::MemberCardLayout()
{
    // m_shown starts as None, so the first lay from Load always runs.
    if (m_shown != Shown::Membership)
        lay(MemberCardKind::Membership);
}

void frmPrintMCard::PrepaidCardLayout()
{
    if (m_shown != Shown::Prepaid)
        lay(MemberCardKind::Prepaid);
}

void frmPrintMCard::lay(MemberCardKind kind)
{
    MemberCardValues v;
    v.MemID = m_request.MemID;
    v.MemIDColor = m_request.MemIDColor;
    v.MemName = m_request.MemName;
    v.MemCon = m_request.MemCon;
    v.MemUsg = m_request.MemUsg;
    v.TotalMem = m_request.TotalMem;
    // Only the prepaid card receives the currency symbol; the membership card gets an empty
    // string.
    const bool prepaid = kind == MemberCardKind::Prepaid;
    // The symbol is read afresh each time the prepaid card is laid out.
    const MemberCardFace face =
        LayMemberCard(kind, v, prepaid ? GetOptionText(QStringLiteral("CurSym")) : QString());

    for (int i = 0; i < 3; ++i)
        item(QStringLiteral("Label1(%1)").arg(i)).text = face.captions[i];
    for (int i = 0; i < 4; ++i)
        item(QStringLiteral("Label2(%1)").arg(i)).text = face.values[i];
    item(QStringLiteral("Label2(0)")).background = QColor(QRgb(face.idColour));
    item(QStringLiteral("Label2(2)")).visible = face.secondNameRow;
    // moveTop keeps each rectangle's height, so the third row moves as a whole to the face's row
    // top.
    item(QStringLiteral("Label1(2)")).rect.moveTop(face.thirdRowTop);
    item(QStringLiteral("Label2(3)")).rect.moveTop(face.thirdRowTop);
    item(QStringLiteral("Line2")).line.setP1(QPoint(face.ruleEnd, 885));
    item(QStringLiteral("Shape1")).visible = face.photoFrame;
    moveBox(face.titleLeft);

    m_shown = prepaid ? Shown::Prepaid : Shown::Membership;
    // The family is set before the range check, so TitleIndex is compared with the title count of
    // the card now shown; for example, index 3 against a family of 2 titles falls back to 0.
    setTitleFamily(prepaid ? QStringLiteral("PCard") : QStringLiteral("MCard"));
    // The title shown belongs to the card shown: a number the other family lacks starts
    // that family over.
    if (TitleIndex < 0 || TitleIndex >= CountCardTitles())
        TitleIndex = 0;
    LoadCardTitle();
    updateArea();
}
