/*
 * Shows and saves ten default values in a fixed dialog. kPlaces, kUnits and kCurrencyPlaces give
 * the twips layout inside the group frame, and DefaultSettings supplies each field's caption, kind
 * and length, the stored texts, the normalisation on leaving a box, validation and saving. Load
 * registers the window and pauses the idle lock; unload, run once from done or from the
 * destructor, resumes the lock only if Load ran. OK requires the supervisor, normalises every box,
 * validates all ten texts and then saves them in one Save call before re-reading the idle limit.
 */
#include "operators/ui/frmOpDef.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "operators/CurrentOperator.h"
#include "operators/DefaultSettings.h"
#include "operators/ui/frmIdleTimer.h"
#include "platform/HelpAgent.h"
#include "platform/WindowRegistry.h"
#include "platform/ui/WindowShape.h"
#include "windows/EntryFilter.h"
#include "windows/FixedDialog.h"
#include "windows/LocalizeForm.h"
#include "windows/Twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Box i goes at kPlaces[i], but its caption is stored in Label1[captionIndex]: Text1[1] is
// captioned by Label1[8]. Each index 0 to 9 appears once as captionIndex, so all of Label1 is
// filled.
struct BoxPlace
{
    int captionIndex; // Label1(i) above the box
    QRect caption;
    QRect box;
};
// Box order, twips inside the frame's window coordinates.
const BoxPlace kPlaces[10] = {
    {0, {390, 420, 1500, 300}, {390, 660, 975, 285}},
    {8, {390, 1050, 1500, 300}, {390, 1290, 975, 285}},
    {1, {390, 1680, 1500, 300}, {810, 1920, 1050, 285}},
    {2, {390, 2325, 1500, 300}, {810, 2565, 1050, 285}},
    {3, {390, 2955, 1500, 300}, {795, 3195, 795, 285}},
    {4, {2550, 420, 1860, 300}, {2550, 660, 990, 285}},
    {5, {2550, 1050, 1860, 300}, {2550, 1290, 1200, 285}},
    {6, {2550, 1680, 1860, 300}, {2550, 1920, 1200, 285}},
    {7, {2550, 2325, 1860, 300}, {2550, 2565, 1200, 285}},
    {9, {2550, 2955, 1860, 300}, {2970, 3195, 1230, 285}},
};
struct UnitPlace
{
    const char* text;
    QRect place;
};
const UnitPlace kUnits[6] = {
    {"minute(s)", {1410, 735, 675, 210}}, {"per point", {1635, 3255, 705, 210}},
    {"minute(s)", {3585, 735, 735, 210}}, {"day(s)", {3795, 1365, 570, 210}},
    {"day(s)", {3795, 1995, 570, 210}},   {"day(s)", {3795, 2640, 570, 210}},
};
// Placed level with the boxes of kPlaces 2, 3, 4 and 9, to their left.
const QRect kCurrencyPlaces[4] = {
    {390, 1980, 435, 225}, {390, 2625, 360, 225}, {390, 3255, 360, 225}, {2550, 3255, 360, 225}};

// Frame-relative twips: the frame stands at 180,180.
QRect inFrame(const QRect& r)
{
    // The rect goes to TwipsRect unchanged, so each table value is the child's position inside
    // Frame1.
    return TwipsRect(r.x(), r.y(), r.width(), r.height());
}
} // namespace

frmOpDef::frmOpDef(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOpDef"));
    setWindowTitle(QStringLiteral("Default Settings"));
    SetFixedDialogFrame(this);
    setFixedSize(TwipsSize(4950, 4665));
    Frame1 = new QGroupBox(QStringLiteral("Default Value"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(180, 180, 4605, 3810));
    QFont bold = Frame1->font();
    bold.setBold(true);
    Frame1->setFont(bold);
    QFont plain = font();

    const QList<DefaultSettings::Field>& fields = DefaultSettings::Fields();
    // DefaultSettings::Fields() must hold at least ten entries; field i, box i and kPlaces[i]
    // belong together.
    for (int i = 0; i < 10; ++i) {
        const BoxPlace& p = kPlaces[i];
        auto* caption = new QLabel(fields[i].caption + QLatin1Char(':'), Frame1);
        caption->setObjectName(QStringLiteral("Label1_%1").arg(p.captionIndex));
        caption->setGeometry(inFrame(p.caption));
        caption->setFont(plain);
        Label1[p.captionIndex] = caption;
        auto* box = new QLineEdit(Frame1);
        box->setObjectName(QStringLiteral("Text1_%1").arg(i));
        box->setGeometry(inFrame(p.box));
        box->setFont(plain);
        Text1[i] = box;
        using K = EntryFilter::Keys;
        const DefaultSettings::Kind kind = fields[i].kind;
        // Whole kinds take digits, Money kinds take money keys, and any other kind takes any key.
        EntryFilter::apply(box,
                           kind == DefaultSettings::Kind::Whole   ? K::Digits
                           : kind == DefaultSettings::Kind::Money ? K::Money
                                                                  : K::Any,
                           EntryFilter::Select::All, EntryFilter::Leave::Nothing,
                           fields[i].maxLength);
        // Whole and Money boxes are right-aligned; Text boxes are not.
        if (kind != DefaultSettings::Kind::Text)
            box->setAlignment(Qt::AlignRight);
        // Leaving a box: a number box is never empty, money reads "0.00".
        connect(box, &QLineEdit::editingFinished, this, [box, i] {
            const QString left = DefaultSettings::LeftText(i, box->text());
            if (left != box->text())
                box->setText(left);
        });
    }
    Text1[2]->setToolTip(QStringLiteral("Unit per hour"));
    Text1[3]->setToolTip(QStringLiteral("Unit per hour"));
    for (int u = 0; u < 6; ++u) {
        Label2[u] = new QLabel(QLatin1String(kUnits[u].text), Frame1);
        Label2[u]->setObjectName(QStringLiteral("Label2_%1").arg(u));
        // A little wider than designed, so that today's fonts fit.
        Label2[u]->setGeometry(inFrame(kUnits[u].place.adjusted(0, -30, 150, 30)));
        Label2[u]->setFont(plain);
    }
    for (int c = 0; c < 4; ++c) {
        Label3[c] = new QLabel(Frame1);
        Label3[c]->setObjectName(QStringLiteral("Label3_%1").arg(c));
        Label3[c]->setGeometry(inFrame(kCurrencyPlaces[c]));
        Label3[c]->setFont(plain);
    }
    // The currency labels follow the symbol as it is typed.
    connect(Text1[1], &QLineEdit::textChanged, this, [this](const QString& symbol) {
        // All four labels repeat the text of Text1[1] on every change.
        for (QLabel* l : Label3)
            l->setText(symbol);
    });

    OKButton = new QPushButton(QStringLiteral("&OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setProperty("tag", QStringLiteral("1036"));
    OKButton->setGeometry(TwipsRect(855, 4155, 1215, 375));
    // Enter presses OK; Cancel is kept from becoming the default button.
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setProperty("tag", QStringLiteral("1037"));
    CancelButton->setGeometry(TwipsRect(2940, 4155, 1215, 375));
    CancelButton->setAutoDefault(false);
    connect(OKButton, &QPushButton::clicked, this, &frmOpDef::OKButton_Click);
    // reject goes through done, so Cancel also runs unload.
    connect(CancelButton, &QPushButton::clicked, this, &frmOpDef::reject);
}

frmOpDef::~frmOpDef()
{
    unload();
}

void frmOpDef::Load()
{
    WindowRegistry::add(this);
    m_loaded = true;
    // The idle lock is paused until unload.
    frmIdleTimer::Enable(false);
    LocalizeForm(this);
    CenterOnScreen(this, screen());
    // value() gives an empty text for any box beyond what Load returned.
    const QStringList texts = DefaultSettings::Load();
    for (int i = 0; i < 10; ++i)
        Text1[i]->setText(texts.value(i));
}

void frmOpDef::OKButton_Click()
{
    auto report = [](const QString& text) {
        AgentSay(text, QStringLiteral("Error Result"), QStringLiteral("Alert"), false, true, false,
                 true);
    };
    // The settings are the supervisor's, whoever opened the dialog.
    if (!IsSupervisor()) {
        report(QStringLiteral("Only the supervisor can change the default settings."));
        return;
    }
    QStringList texts;
    for (int i = 0; i < 10; ++i) {
        // The box with the focus has not been left yet.
        Text1[i]->setText(DefaultSettings::LeftText(i, Text1[i]->text()));
        texts << Text1[i]->text();
    }
    // When the check fails, problem.index names the box at fault, so it must lie between 0 and 9.
    const DefaultSettings::Problem problem = DefaultSettings::Validate(texts);
    if (!problem.ok()) {
        report(problem.text);
        Text1[problem.index]->setFocus();
        Text1[problem.index]->selectAll();
        return;
    }
    try {
        // Only DbError is reported here, and the dialog then stays open; any other exception
        // leaves the slot.
        DefaultSettings::Save(SharedConnection(), texts);
    } catch (const DbError& e) {
        report(e.text());
        return;
    }
    // The new idle period takes effect at once.
    if (frmIdleTimer* lock = frmIdleTimer::instance())
        lock->ReInitialTimeUp();
    AgentSay(QStringLiteral("The default values have been saved."), QStringLiteral("Save Result"),
             QStringLiteral("Acknowledge"), false, false, false, false);
    // accept runs done, which unloads the window and resumes the idle lock.
    accept();
}

void frmOpDef::done(int result)
{
    QDialog::done(result);
    // Runs after the base done, whichever way the dialog closed.
    unload();
}

void frmOpDef::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    WindowRegistry::remove(this);
    // A dialog that was built but never loaded does not switch the lock back on.
    if (m_loaded)
        frmIdleTimer::Enable(true);
}
