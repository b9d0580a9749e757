/*
 * Builds the About dialog from the generated form and fills its labels from the version record
 * read into FVersionInfo at construction. It then loads the icon from the resource tree. The
 * dialog is fixed in size and centred on its screen, both at construction and at every show;
 * ShowModal runs it through exec.
 */
#include "LumitraAboutForm.h"

#include "LumitraResources.h"
#include "ui_TFormLumitraAbout.h"

#include <QtGui/QScreen>
#include <QtWidgets/QStyle>

namespace {

// The stored form keeps character heights in pixels as the dynamic property
// "fontPixelSize"; a .ui font has only point sizes.
void ApplyPixelFont(QWidget *W)
{
    const QVariant Size = W->property("fontPixelSize");
    if (!Size.isValid())
        return;
    QFont F = W->font();
    F.setPixelSize(Size.toInt());
    W->setFont(F);
}

QString Text(const std::string &S)
{
    // The explicit length converts the whole string, embedded null bytes included.
    return QString::fromUtf8(S.data(), qsizetype(S.size()));
}

} // namespace

TFormLumitraAbout::TFormLumitraAbout()
{
    LumitraDesign::InitResources();
    // The generated Ui struct is local. The widgets it creates are children of the dialog and live
    // on, so only their pointers are kept.
    Ui::TFormLumitraAbout Ui;
    Ui.setupUi(this);
    ImageIcon = Ui.ImageIcon;
    LabelProductName = Ui.LabelProductName;
    LabelProductInfo = Ui.LabelProductInfo;
    BevelBottomLine = Ui.BevelBottomLine;
    BitBtnOk = Ui.BitBtnOk;

    // A fixed dialog border with the system menu only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    QPalette P = palette();
    P.setColor(QPalette::Window, P.color(QPalette::Button));
    setPalette(P);
    // A widget without a fontPixelSize property keeps the font the form gave it.
    for (QWidget *W : {static_cast<QWidget *>(this), static_cast<QWidget *>(LabelProductName),
                       static_cast<QWidget *>(LabelProductInfo)})
        ApplyPixelFont(W);
    BitBtnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtnOk->setFocus();

    FVersionInfo = std::make_unique<TVersionInfo>();
    const TVersionInfo &V = *FVersionInfo;
    setWindowTitle(Text(V.InternalName()));
    // Missing version items are empty strings, so the text still forms; an empty record gives a
    // blank first line followed by "Version  (Build )".
    LabelProductName->setText(
        Text(V.ProductName() + "\nVersion " + V.ProductVersion() + " (Build " + V.FileVersion() + ")"));
    LabelProductInfo->setText(Text(V.LegalCopyright() + "\n\n" + V.LegalTrademarks() + "\n\n" + V.FileDescription()
                                   + "\n\nOriginal File Name : " + V.OriginalFilename()));
    ImageIcon->setPixmap(QPixmap(QStringLiteral(":/LumitraDLib/TLUMITRA48.bmp")));
    CenterOnScreen();
}

TFormLumitraAbout::~TFormLumitraAbout() = default;

int TFormLumitraAbout::ShowModal()
{
    return exec();
}

void TFormLumitraAbout::showEvent(QShowEvent *Event)
{
    // Centres again before showing, so a box shown again, or first placed before its screen was
    // known, sits on its current screen.
    CenterOnScreen();
    QDialog::showEvent(Event);
}

void TFormLumitraAbout::CenterOnScreen()
{
    const QScreen *S = screen();
    if (!S)
        return;
    const QRect Area = S->geometry();
    // Uses the whole screen geometry. For example, a 400 x 300 box on a 1920 x 1080 screen at the
    // origin moves to (760, 390).
    move(Area.x() + (Area.width() - width()) / 2, Area.y() + (Area.height() - height()) / 2);
}
