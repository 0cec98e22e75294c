/*
 * Edits one object on the designer's paper: a caption label, a value label or the picture. The
 * object is never held; `loadFor` stores its kind and index, and every later step looks it up
 * again through the open designer. The fields are sorted into groups by a "Tag" property.
 * `loadFor` switches those groups on or off to suit the kind, and fills the fields while
 * `m_filling` stops the caption-change handler from writing back. Most values reach the object
 * only in `cmdOK_Click`. Two exceptions apply at once: a typed caption text and a clicked
 * background swatch.
 */
#include "printing/designer/frmProperty.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "platform/report/Fonts.h"
#include "printing/designer/frmPrint.h"
#include "printing/designer/SheetPrinting.h"
#include "registers/common/TextValues.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>

using namespace modPrint;

namespace {

// Registers the factory with the window registry under "frmProperty" as a top-level window, so it
// is opened by that name.
const Windows::Registrar propertyRegistrar(QStringLiteral("frmProperty"), Windows::Kind::TopLevel,
                                           [] { return new frmProperty; });

// The six background colours a caption can take. The index matches `pColor`, so swatch i paints
// `kSwatches[i]`.
const QColor kSwatches[6] = {QColor(255, 255, 255), QColor(212, 208, 200), QColor(0, 0, 0),
                             QColor(128, 128, 255), QColor(128, 255, 128), QColor(255, 128, 0)};

// The designer window loaded under the name "frmPrint", or nullptr when it is not loaded.
frmPrint* designer()
{
    return Windows::find<frmPrint>(QStringLiteral("frmPrint"));
}

// Twips to centimetres for the fields. The quotient goes through float and is printed with up to
// seven significant digits, so a division remainder does not show as a long decimal tail.
QString cmText(double twips)
{
    return QString::number(static_cast<float>(twips / kTwipsPerCm), 'g', 7);
}

// Stores a group name in the widget's "Tag" property. `setGroupEnabled` switches widgets on and
// off by that name; an empty tag puts a widget in no group.
template <typename T>
T* tagged(T* w, const char* tag)
{
    w->setProperty("Tag", QString::fromLatin1(tag));
    return w;
}

}  // namespace

// A frameless tool window with no parent. Its own title strip `Image1` does the dragging (see
// `eventFilter`), and it is deleted when closed.
frmProperty::frmProperty() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmProperty"));
    setWindowTitle(QStringLiteral("对象属性"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The sizes and places below are in twips and converted to pixels, so the layout follows the
    // twip grid of the dialog.
    setFixedSize(Twips::toPixels(7110), Twips::toPixels(4500));
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    // Disabled texts stay readable on the grey.
    grey.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    grey.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    grey.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    setPalette(grey);

    Image1 = new QLabel(QStringLiteral("::::::::::::::::: 对象属性 :::::::::::::::::"), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setGeometry(Twips::rect(0, 0, 7095, 240));
    Image1->installEventFilter(this);

    Frame1 = new QGroupBox(QStringLiteral("对象："), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips::rect(120, 300, 5500, 4080));
    // Blue caption text inside the frame. Its tag lets a caption be switched off together with the
    // field it names.
    const auto caption = [this](const QString& name, const QString& text, const QRect& r, const char* tag = "") {
        auto* l = tagged(new QLabel(text, Frame1), tag);
        l->setObjectName(name);
        l->setGeometry(r);
        l->setStyleSheet(QStringLiteral("color: rgb(0,0,255);"));
        return l;
    };
    const auto edit = [this](const QString& name, const QRect& r, const char* tag = "") {
        auto* e = tagged(new QLineEdit(Frame1), tag);
        e->setObjectName(name);
        e->setGeometry(r);
        return e;
    };
    Label1 = caption(QStringLiteral("Label1"), QStringLiteral("标    题："), Twips::rect(150, 330, 1000, 270), "lbl");
    txtName = edit(QStringLiteral("txtName"), Twips::rect(1200, 300, 2800, 300), "lbl");
    cmdFont = tagged(new QPushButton(QStringLiteral("字体"), Frame1), "font");
    cmdFont->setObjectName(QStringLiteral("cmdFont"));
    cmdFont->setGeometry(Twips::rect(4200, 290, 1000, 330));
    caption(QStringLiteral("Label2(0)"), QStringLiteral("位置（cm）：  X"), Twips::rect(150, 780, 1500, 270));
    txtX = edit(QStringLiteral("txtX"), Twips::rect(1700, 750, 1100, 300));
    caption(QStringLiteral("Label3"), QStringLiteral(" Y"), Twips::rect(2900, 780, 300, 270));
    txtY = edit(QStringLiteral("txtY"), Twips::rect(3250, 750, 1100, 300));
    caption(QStringLiteral("Label2(1)"), QStringLiteral("大小（cm）： 高"), Twips::rect(150, 1230, 1500, 270));
    txtHeight = edit(QStringLiteral("txtHeight"), Twips::rect(1700, 1200, 1100, 300));
    caption(QStringLiteral("Label4"), QStringLiteral("宽"), Twips::rect(2900, 1230, 300, 270));
    txtWidth = edit(QStringLiteral("txtWidth"), Twips::rect(3250, 1200, 1100, 300));
    caption(QStringLiteral("Label5"), QStringLiteral("图片来源："), Twips::rect(150, 1680, 1000, 270), "pic");
    txtPicPath = edit(QStringLiteral("txtPicPath"), Twips::rect(1200, 1650, 3300, 300), "pic");
    cmdBrowse = tagged(new QPushButton(QStringLiteral("…"), Frame1), "pic");
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setGeometry(Twips::rect(4600, 1650, 500, 300));
    chkHidePic = tagged(new QCheckBox(QStringLiteral("隐藏图片"), Frame1), "pic");
    chkHidePic->setObjectName(QStringLiteral("chkHidePic"));
    chkHidePic->setGeometry(Twips::rect(150, 2100, 3000, 300));
    chkSameFont = tagged(new QCheckBox(QStringLiteral("字体字号属性应用于所有同类对象"), Frame1), "pic1");
    chkSameFont->setObjectName(QStringLiteral("chkSameFont"));
    chkSameFont->setGeometry(Twips::rect(150, 2500, 5000, 300));
    chkWordwrap = tagged(new QCheckBox(QStringLiteral("记录内容超长时自动向下方伸展"), Frame1), "wrap");
    chkWordwrap->setObjectName(QStringLiteral("chkWordwrap"));
    chkWordwrap->setGeometry(Twips::rect(150, 2900, 5000, 300));
    chkWordwrap->setEnabled(false);
    caption(QStringLiteral("Label8"), QStringLiteral("标签背景"), Twips::rect(150, 3400, 1000, 270), "color");
    // Each swatch is a framed, filled label placed 300 twips right of the one before. Clicks reach
    // `pColor_Click` through the event filter, since a label has no click signal.
    for (int i = 0; i < 6; ++i) {
        pColor[i] = tagged(new QLabel(Frame1), "color");
        pColor[i]->setObjectName(QStringLiteral("pColor(%1)").arg(i));
        pColor[i]->setGeometry(Twips::rect(1300 + i * 300, 3440, 180, 180));
        pColor[i]->setAutoFillBackground(true);
        QPalette pal = pColor[i]->palette();
        pal.setColor(QPalette::Window, kSwatches[i]);
        pColor[i]->setPalette(pal);
        pColor[i]->setFrameShape(QFrame::Box);
        pColor[i]->installEventFilter(this);
    }
    // The default button, so Enter applies.
    cmdOK = new QPushButton(QStringLiteral("应  用"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(Twips::rect(5800, 600, 1100, 390));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("关  闭"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(Twips::rect(5800, 1100, 1100, 390));

    connect(cmdOK, &QPushButton::clicked, this, &frmProperty::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmProperty::cmdCancel_Click);
    connect(cmdFont, &QPushButton::clicked, this, &frmProperty::cmdFont_Click);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmProperty::cmdBrowse_Click);
    connect(txtName, &QLineEdit::textChanged, this, &frmProperty::txtName_Change);

    // Centred over the main window when one exists. `rect().center()` is relative to the dialog,
    // so the difference is the top-left corner.
    if (modGeneral::MainWindow) {
        const QRect main = modGeneral::MainWindow->geometry();
        move(main.center() - rect().center());
    }
}

// Looked up on each use, so an object dropped from the paper or a closed designer gives nullptr
// rather than a stale pointer.
DesignLabel* frmProperty::target() const
{
    frmPrint* w = designer();
    return w ? w->object(m_kind, m_index) : nullptr;
}

// Every widget in `Frame1` whose Tag equals `tag`, however deep it sits in the frame, is switched
// together.
void frmProperty::setGroupEnabled(const QString& tag, bool enabled)
{
    for (QWidget* w : Frame1->findChildren<QWidget*>())
        if (w->property("Tag").toString() == tag)
            w->setEnabled(enabled);
}

// Resets the dialog completely before filling it, so nothing from the previously shown object
// survives. All tagged groups are switched back on. Word wrap starts off, and all texts and boxes
// are cleared. When no object is found, the fields are left empty and the frame keeps the plain
// "对象：" title.
void frmProperty::loadFor(const QString& kind, int index)
{
    m_kind = kind;
    m_index = index;
    m_filling = true;
    // The word-wrap box has its own tag "wrap", not in this list. It is handled below, and only
    // value labels switch it on.
    for (const char* tag : {"lbl", "font", "pic", "pic1", "color"})
        setGroupEnabled(QLatin1String(tag), true);
    chkWordwrap->setEnabled(false);
    chkWordwrap->setChecked(false);
    chkHidePic->setChecked(false);
    chkSameFont->setChecked(false);
    txtPicPath->clear();
    txtName->clear();
    for (QLineEdit* e : {txtX, txtY, txtWidth, txtHeight})
        e->clear();
    Frame1->setTitle(QStringLiteral("对象："));
    DesignLabel* o = target();
    if (o) {
        // Shown in centimetres from the object's twip rectangle.
        const QRectF r = o->twips();
        txtX->setText(cmText(r.left()));
        txtY->setText(cmText(r.top()));
        txtWidth->setText(cmText(r.width()));
        txtHeight->setText(cmText(r.height()));
        ChosenFont = o->templateFont();
        // The picture keeps only position, size, file, browse and hide. Font, caption, colour and
        // the same-font box are switched off.
        if (kind.compare(QLatin1String("img"), Qt::CaseInsensitive) == 0) {
            Frame1->setTitle(QStringLiteral("对象-图片"));
            txtPicPath->setText(o->picturePath);
            for (const char* tag : {"pic1", "lbl", "color", "font"})
                setGroupEnabled(QLatin1String(tag), false);
        } else {
            Frame1->setTitle(QStringLiteral("对象-") + o->text());
            txtName->setText(o->text());
            setGroupEnabled(QStringLiteral("pic"), false);
            // Value labels keep position, size, font and the same-font box. Caption text and
            // colour are switched off, and word wrap is offered with the label's current setting.
            if (kind.compare(QLatin1String("lblValue"), Qt::CaseInsensitive) == 0) {
                setGroupEnabled(QStringLiteral("color"), false);
                setGroupEnabled(QStringLiteral("lbl"), false);
                chkWordwrap->setEnabled(true);
                chkWordwrap->setChecked(o->wrap);
            }
        }
    }
    m_filling = false;
}

// Types the caption text straight onto a caption label as the user edits it, and marks the paper
// changed. Filling by `loadFor` and other kinds are ignored.
void frmProperty::txtName_Change(const QString& text)
{
    if (m_filling || m_kind.compare(QLatin1String("lblField"), Qt::CaseInsensitive) != 0)
        return;
    if (DesignLabel* o = target()) {
        o->setText(text);
        designer()->picPaper->setModified(true);
    }
}

// Paints a caption label's background at once; the other kinds ignore the click. The label must
// fill its background for the palette colour to show.
void frmProperty::pColor_Click(int index)
{
    if (m_kind.compare(QLatin1String("lblField"), Qt::CaseInsensitive) != 0)
        return;
    if (DesignLabel* o = target()) {
        o->setAutoFillBackground(true);
        QPalette pal = o->palette();
        pal.setColor(QPalette::Window, kSwatches[index]);
        o->setPalette(pal);
    }
}

// Opens the font dialog on the chosen font and copies back only what the dialog returned. The
// family is kept under its old name when it matches the substitute the old name maps to, so a name
// shown through a substitute is not replaced by it. A size that is not positive leaves the size as
// it was, and an invalid colour leaves the colour as it was. Nothing reaches the object until "应
// 用".
void frmProperty::cmdFont_Click()
{
    const Dialogs::FontChoice choice = Dialogs::backend().font(this, fontOf(ChosenFont), ChosenFont.colour);
    if (!choice.accepted)
        return;
    const QString family = choice.font.family();
    if (!Report::sameFamily(family, Report::substituteFamily(ChosenFont.name)))
        ChosenFont.name = family;
    if (choice.font.pointSizeF() > 0)
        ChosenFont.size = choice.font.pointSizeF();
    ChosenFont.bold = choice.font.bold();
    ChosenFont.italic = choice.font.italic();
    ChosenFont.underline = choice.font.underline();
    ChosenFont.strikeout = choice.font.strikeOut();
    if (choice.colour.isValid())
        ChosenFont.colour = choice.colour;
}

// Only jpg files are offered. A cancelled dialog returns an empty path and leaves the field as it
// was.
void frmProperty::cmdBrowse_Click()
{
    const QString path = Dialogs::backend().openFile(this, QStringLiteral("选择图片"), QString(),
                                                     QStringLiteral("jpg文件 (*.jpg)"));
    if (!path.isEmpty())
        txtPicPath->setText(path);
}

// Validates all four numbers before anything is changed, stopping at the first bad one with focus
// on it. Position may be negative; height and width may not. The field order is X, Y, height,
// width. `QRectF` takes left, top, width, height, so `cm[3]` gives the width and `cm[2]` the
// height. For example X 2, Y 3, height 1, width 4 gives the rectangle (2, 3, 4, 1) cm, times
// `kTwipsPerCm`.
void frmProperty::cmdOK_Click()
{
    DesignLabel* o = target();
    if (!o) {
        close();
        return;
    }
    double cm[4] = {};
    QLineEdit* fields[4] = {txtX, txtY, txtHeight, txtWidth};
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> v = modGeneral::TextValues::numericValue(fields[i]->text());
        if (!v || (i >= 2 && *v < 0)) {
            Dialogs::msgBox(QStringLiteral("位置和大小必须输入数字（厘米），大小不能为负数！"), Dialogs::Style::Exclamation,
                            QStringLiteral("对象属性"), this);
            fields[i]->setFocus();
            return;
        }
        cm[i] = *v;
    }
    const QRectF twips(cm[0] * kTwipsPerCm, cm[1] * kTwipsPerCm, cm[3] * kTwipsPerCm, cm[2] * kTwipsPerCm);
    designer()->picPaper->setModified(true);
    // A picture is read again only when the path is not empty and differs from the current one. An
    // unreadable file stops here with the read error shown, and the dialog stays open.
    const bool isImg = m_kind.compare(QLatin1String("img"), Qt::CaseInsensitive) == 0;
    if (isImg) {
        const QString path = txtPicPath->text().trimmed();
        if (!path.isEmpty() && path != o->picturePath) {
            QImage picture;
            QString error;
            if (!readPictureFile(path, &picture, &error)) {
                Dialogs::msgBox(error, Dialogs::Style::Exclamation, QStringLiteral("对象属性"), this);
                return;
            }
            o->setPicture(picture);
            o->picturePath = path;
        }
        o->setTwips(twips);
        o->setVisible(!chkHidePic->isChecked());
    } else {
        // A caption takes the typed text; a value label takes the word-wrap box instead.
        if (m_kind.compare(QLatin1String("lblField"), Qt::CaseInsensitive) == 0)
            o->setText(txtName->text());
        else
            o->wrap = chkWordwrap->isChecked();
        o->setTwips(twips);
        o->setTemplateFont(ChosenFont);
        o->setWordWrap(o->wrap);
        // The box counts only while switched on. The font goes onto every caption or every value
        // label, the same kind as this object. It is also stored as the paper's pattern for that
        // kind.
        if (chkSameFont->isChecked() && chkSameFont->isEnabled()) {
            frmPrint* w = designer();
            const bool captions = m_kind.compare(QLatin1String("lblField"), Qt::CaseInsensitive) == 0;
            for (DesignLabel* l : captions ? w->picPaper->captions : w->picPaper->values)
                l->setTemplateFont(ChosenFont);
            (captions ? w->picPaper->captionPattern : w->picPaper->valuePattern) = ChosenFont;
        }
    }
    close();
}

// Closes without applying the fields. A caption text typed earlier and a swatch clicked earlier
// are already on the object.
void frmProperty::cmdCancel_Click()
{
    modGeneral::SetStatusText(2, QString());
    close();
}

// A press on a swatch is consumed and paints it. A left press on the title strip records where the
// cursor sits relative to the window's corner, and moves with the left button held keep that
// offset. All other events go on to the base filter.
bool frmProperty::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        for (int i = 0; i < 6; ++i)
            if (watched == pColor[i]) {
                pColor_Click(i);
                return true;
            }
        if (watched == Image1 && e->button() == Qt::LeftButton)
            m_dragFrom = e->globalPosition().toPoint() - pos();
    } else if (event->type() == QEvent::MouseMove && watched == Image1) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->buttons() & Qt::LeftButton)
            move(e->globalPosition().toPoint() - m_dragFrom);
    }
    return QWidget::eventFilter(watched, event);
}
