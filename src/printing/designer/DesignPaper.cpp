/*
 * Gives the designer's paper and its labels their behaviour. Each label keeps its rectangle in
 * twips and turns it into pixel geometry through toPixels at the current ZoomFactor. The paper
 * keeps a drawn image that it paints under the banner and the tool feedback. Paper mouse input
 * goes to tools, and apply carries out each Outcome on the image or on the objects. setupObject
 * routes each label's mouse events through eventFilter to labelEvent, which drags labels in twips
 * and emits propertyRequested. snapshot and restore rebuild the objects through clearAll,
 * addCaption and addValue.
 */
#include "printing/designer/DesignPaper.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "platform/report/Logo.h"
#include "printing/designer/DesignerState.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace modPrint {
namespace {

const QColor kWorkspaceColour(171, 171, 171);  // the application-workspace colour of the marks

// Twips to pixels at the current zoom, rounded to the nearest pixel. For example, with 15 twips
// per pixel and ZoomFactor 1, 400 twips gives 26.67, which rounds to 27.
int toPixels(double twips)
{
    return int(std::lround(twips * ZoomFactor / Twips::kPerPixel));
}

}  // namespace

// ---- DesignLabel ----

DesignLabel::DesignLabel(QWidget* paper, const QString& name) : QLabel(paper)
{
    setObjectName(name);
    // Its size is the template's, not the window's layout.
    setProperty(modGeneral::kKeepsItsHeight, true);
    setCursor(Qt::SizeAllCursor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Captions and record values are texts, never markup.
    setTextFormat(Qt::PlainText);
    setTemplateFont(TemplateFont());
}

// The stored twips are the truth; the pixel geometry is derived again on every call, so a new zoom
// needs another call. Width and height never drop below 1 pixel, so a zero-size stored rectangle
// still yields a widget.
void DesignLabel::setTwips(const QRectF& twips)
{
    m_twips = twips;
    int height = std::max(1, toPixels(twips.height()));
    // A text shows at least one whole line: a stored height below the font's line height (the
    // usual 210 twips in a CJK face) would cut off the glyphs' lower strokes. The stored size
    // stays as it is; the printed text is never clipped.
    if (!text().isEmpty())
        height = std::max(height, int(std::ceil(QFontMetricsF(font()).height())));
    setGeometry(toPixels(twips.left()), toPixels(twips.top()), std::max(1, toPixels(twips.width())), height);
}

// setTwips runs again because the minimum height it applies depends on the font's line height.
void DesignLabel::setTemplateFont(const TemplateFont& font)
{
    m_font = font;
    setFont(fontOf(font));
    setTwips(m_twips);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, font.colour);
    setPalette(pal);
}

// The QImage is kept for snapshot, sheet and printing; the pixmap is only what the label shows.
void DesignLabel::setPicture(const QImage& image)
{
    picture = image;
    setPixmap(QPixmap::fromImage(image));
}

// Measures in pixels with the template font, then converts back to twips by kPerPixel alone,
// without ZoomFactor. The 1e6 height is a practical limit, so that only the width decides where
// words wrap.
void DesignLabel::fitToText()
{
    const QFontMetricsF fm(fontOf(m_font), this);
    QRectF t = m_twips;
    if (wrap) {
        const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1.0, t.width() / Twips::kPerPixel), 1e6),
                                         Qt::TextWordWrap | Qt::AlignLeft, text());
        // Word wrap keeps the width and takes the wrapped height, at least one line.
        t.setHeight(std::max(r.height(), fm.height()) * Twips::kPerPixel);
    } else {
        const QStringList lines = text().split(u'\n');
        double width = 0;
        for (const QString& l : lines)
            width = std::max(width, fm.horizontalAdvance(l));
        t.setWidth(std::max(1.0, width) * Twips::kPerPixel);
        // Without wrap, the width is the widest line and the height is one line height per line,
        // so "A\nB" gets two line heights.
        t.setHeight(fm.height() * lines.size() * Twips::kPerPixel);
    }
    // The label on screen wraps the same way the text was measured.
    setWordWrap(wrap);
    setTwips(t);
}

void DesignLabel::setShaded(bool shaded)
{
    // Turning shading off only stops the background fill and leaves the palette's grey in place;
    // isShaded reads this same flag.
    setAutoFillBackground(shaded);
    if (!shaded)
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
}

// ---- DesignPaper ----

DesignPaper::DesignPaper(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picPaper"));
    setMouseTracking(true);
    // A click on the paper puts the focus in the designer, whose menu keys then apply.
    setFocusPolicy(Qt::ClickFocus);
    // Size and image resolution follow ZoomFactor as it stands at construction.
    setFixedSize(paperPixels());
    m_drawing = QImage(paperPixels(), QImage::Format_RGB32);
    m_drawing.fill(Qt::white);
    // The picture object exists from the start, hidden, with the built-in picture at its default
    // twips. It goes through setupObject like every label, so labelEvent handles its mouse input.
    img = new DesignLabel(this, QStringLiteral("img(0)"));
    img->setScaledContents(true);
    img->setPicture(builtInPicture());
    img->setTwips(TemplatePicture().twips);
    img->hide();
    setupObject(img);
}

QSize DesignPaper::paperPixels()
{
    return QSize(toPixels(kPaperWidthTwips), toPixels(kPaperHeightTwips));
}

QImage DesignPaper::builtInPicture()
{
    return Report::logoPicture();
}

void DesignPaper::clearDrawing()
{
    // Only the image is wiped; the labels and the picture stay.
    m_drawing.fill(Qt::white);
    update();
}

void DesignPaper::setBackground(const QImage& picture)
{
    // The white fill comes first, so transparent parts of the picture end up white; the picture is
    // stretched over the whole paper.
    m_drawing.fill(Qt::white);
    QPainter p(&m_drawing);
    p.drawImage(QRect(QPoint(0, 0), m_drawing.size()), picture);
    update();
}

void DesignPaper::DrawDesignerBanner(QPainter& p, const QString& text)
{
    p.save();
    QFont f;
    // Integer arithmetic: at ZoomFactor 1 this is 20 * 4 / 5 = 16 pixels.
    f.setPixelSize(int(std::lround(ZoomFactor * 20)) * 4 / 5);
    p.setFont(f);
    p.setPen(Qt::black);
    // Each copy is anchored at a centimetre position and turned by -angle. The baseline is moved
    // down by the ascent, so the top of the text sits at the anchor.
    const auto draw = [&](int cmX, int cmY, int angle) {
        p.save();
        p.translate(toPixels(cmX * 567.0), toPixels(cmY * 567.0));
        p.rotate(-angle);
        p.drawText(QPointF(0, QFontMetricsF(f).ascent()), text);
        p.restore();
    };
    draw(1, 1, 270);
    draw(20, 29, 90);
    p.restore();
}

void DesignPaper::DrawMarginMarks(QImage& image, double left, double right, double top, double bottom, bool wipe)
{
    QPainter p(&image);
    p.setPen(QPen(wipe ? QColor(Qt::white) : kWorkspaceColour, 1));
    const double k = 567.0;
    const double r = 21.0 - right, b = 29.7 - bottom;
    const auto pt = [&](double x, double y) { return QPointF(toPixels(x * k), toPixels(y * k)); };
    const auto corner = [&](double x0, double y0, double x, double y, double x2, double y2) {
        p.drawLine(pt(x0, y0), pt(x, y));
        p.drawLine(pt(x, y), pt(x2, y2));
    };
    corner(left - 1, top, left, top, left, top - 1);
    corner(left - 1, b, left, b, left, b + 1);
    corner(r + 1, b, r, b, r, b + 1);
    corner(r + 1, top, r, top, r, top - 1);
}

QImage DesignPaper::backgroundForSave() const
{
    // The copy keeps the marks on the paper shown on screen. Only marks drawn at these fixed
    // margins are wiped.
    QImage image = m_drawing.copy();
    DrawMarginMarks(image, 3.17, 3.17, 2.54, 2.54, true);
    return image;
}

void DesignPaper::setupObject(DesignLabel* label)
{
    // The paper filters the label's events, so labelEvent decides what happens. With tracking off,
    // moves arrive only while a button is held.
    label->installEventFilter(this);
    label->setMouseTracking(false);
}

DesignLabel* DesignPaper::addCaption(const TemplateLabel& l)
{
    // Numbered from the list's size plus one, matching the 1-based index kindOf reports. After
    // removeLabels the numbering starts again at 1.
    auto* label = new DesignLabel(this, QStringLiteral("lblField(%1)").arg(captions.size() + 1));
    label->setText(l.text);
    label->setTemplateFont(l.font);
    label->setTwips(l.twips);
    setupObject(label);
    label->show();
    captions << label;
    return label;
}

DesignLabel* DesignPaper::addValue(const TemplateLabel& l, const QString& column)
{
    auto* label = new DesignLabel(this, QStringLiteral("lblValue(%1)").arg(values.size() + 1));
    label->setText(l.text);
    // The shown text and the column are kept apart; design() stores the column, sheet() prints the
    // text.
    label->column = column;
    label->wrap = l.wordWrap;
    label->setWordWrap(l.wordWrap);
    label->setTemplateFont(l.font);
    label->setTwips(l.twips);
    setupObject(label);
    label->show();
    values << label;
    return label;
}

void DesignPaper::removeLabels()
{
    qDeleteAll(captions);
    qDeleteAll(values);
    captions.clear();
    values.clear();
    // Selection and drag state point at labels just deleted, so they are reset.
    selectedValueLabel = 0;
    m_dragging = false;
}

// The modified flag is left as it was.
void DesignPaper::clearAll()
{
    removeLabels();
    img->hide();
    img->picturePath.clear();
    img->setPicture(builtInPicture());
    img->setTwips(TemplatePicture().twips);
    clearDrawing();
}

DesignTemplate DesignPaper::design() const
{
    DesignTemplate d;
    const auto stored = [](const DesignLabel* l, const QString& text) {
        TemplateLabel t;
        t.text = text;
        t.twips = l->twips();
        t.font = l->templateFont();
        t.wordWrap = l->wrap;
        return t;
    };
    for (const DesignLabel* l : captions)
        d.captions << stored(l, l->text());
    for (const DesignLabel* l : values)
        d.values << stored(l, l->column);
    d.picture.shown = !img->isHidden();
    d.picture.twips = img->twips();
    d.picture.path = img->picturePath;
    return d;
}

DesignPaper::Snapshot DesignPaper::snapshot() const
{
    Snapshot s;
    const auto kept = [](const DesignLabel* l) {
        Snapshot::Label k;
        k.label.text = l->text();
        k.label.twips = l->twips();
        k.label.font = l->templateFont();
        k.label.wordWrap = l->wrap;
        k.column = l->column;
        k.shaded = l->isShaded();
        return k;
    };
    for (const DesignLabel* l : captions)
        s.captions << kept(l);
    for (const DesignLabel* l : values)
        s.values << kept(l);
    s.picture.shown = !img->isHidden();
    s.picture.twips = img->twips();
    s.picture.path = img->picturePath;
    s.pictureImage = img->picture;
    s.drawing = m_drawing.copy();
    s.newLabelCount = newLabelCount;
    s.modified = m_modified;
    return s;
}

void DesignPaper::restore(const Snapshot& s)
{
    // The objects are rebuilt from scratch, so names are renumbered in snapshot order. The drawing
    // is restored after clearAll has filled it white.
    clearAll();
    for (const Snapshot::Label& k : s.captions)
        addCaption(k.label)->setShaded(k.shaded);
    for (const Snapshot::Label& k : s.values)
        addValue(k.label, k.column)->setShaded(k.shaded);
    img->picturePath = s.picture.path;
    img->setPicture(s.pictureImage);
    img->setTwips(s.picture.twips);
    img->setVisible(s.picture.shown);
    m_drawing = s.drawing.copy();
    newLabelCount = s.newLabelCount;
    m_modified = s.modified;
    update();
}

PrintSheet DesignPaper::sheet() const
{
    PrintSheet s;
    s.background = m_drawing;
    s.pictureShown = !img->isHidden();
    s.picture = img->picture;
    s.pictureTwips = img->twips();
    // Captions come first, then values, each with the text as shown.
    for (const QList<DesignLabel*>* list : {&captions, &values})
        for (const DesignLabel* l : *list)
            s.texts << SheetText{l->text(), l->twips(), l->templateFont(), l->wrap};
    return s;
}

QPointF DesignPaper::toTwips(const QPointF& pixels) const
{
    // The inverse of toPixels, without rounding.
    return pixels * Twips::kPerPixel / ZoomFactor;
}

void DesignPaper::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Order: the stored drawing, then the banner, then the tools' temporary shapes, scaled from
    // twips by s.
    p.drawImage(0, 0, m_drawing);
    // The banner is the designer's own and stays off the drawing, so it is neither saved nor
    // printed.
    DrawDesignerBanner(p, QStringLiteral("Ledgerkeeper Print Designer"));
    const DrawingTools::Feedback& f = tools.feedback();
    const double s = ZoomFactor / Twips::kPerPixel;
    p.setBrush(Qt::NoBrush);
    if (f.lineVisible) {
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QLineF(f.line.p1() * s, f.line.p2() * s));
    }
    if (f.boxVisible) {
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(QRectF(f.box.topLeft() * s, f.box.size() * s));
    }
    if (f.dottedVisible) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(QRectF(f.dotted.topLeft() * s, f.dotted.size() * s));
    }
}

void DesignPaper::mousePressEvent(QMouseEvent* e)
{
    // The tools work in twips, independent of zoom.
    apply(tools.press(toTwips(e->position()), e->button()));
}

void DesignPaper::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF at = toTwips(e->position());
    // Status pane 2 follows the pointer's position in twips.
    modGeneral::SetStatusText(2, DrawingTools::positionText(at));
    apply(tools.move(at, e->buttons()));
}

void DesignPaper::mouseReleaseEvent(QMouseEvent* e)
{
    unsetCursor();
    apply(tools.release(toTwips(e->position()), e->button()));
}

void DesignPaper::apply(const DrawingTools::Outcome& o)
{
    // Committed shapes go into m_drawing, so they persist, unlike the feedback that paintEvent
    // draws.
    const double s = ZoomFactor / Twips::kPerPixel;
    switch (o.effect) {
    case DrawingTools::Effect::None:
        break;
    case DrawingTools::Effect::DrawLine: {
        QPainter p(&m_drawing);
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QLineF(o.line.p1() * s, o.line.p2() * s));
        break;
    }
    case DrawingTools::Effect::DrawBox: {
        QPainter p(&m_drawing);
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(QRectF(o.rect.topLeft() * s, o.rect.size() * s));
        break;
    }
    case DrawingTools::Effect::Erase: {
        QPainter p(&m_drawing);
        p.fillRect(QRectF(o.rect.topLeft() * s, o.rect.size() * s), Qt::white);
        break;
    }
    case DrawingTools::Effect::MakeLabel: {
        // Incremented before use, so the first label made gets number 1; it takes the caption
        // pattern's font.
        ++newLabelCount;
        TemplateLabel t;
        t.text = QStringLiteral("标签") + QString::number(newLabelCount);
        t.twips = o.rect;
        t.font = captionPattern;
        DesignLabel* l = addCaption(t);
        // A click without a drag gives no box: the label takes the size of its text there.
        if (o.rect.width() < Twips::kPerPixel || o.rect.height() < Twips::kPerPixel)
            l->fitToText();
        l->setShaded(true);
        unsetCursor();
        break;
    }
    case DrawingTools::Effect::PlacePicture:
        img->setTwips(o.rect);
        img->show();
        break;
    }
    // Any effect at all marks the design modified.
    if (o.effect != DrawingTools::Effect::None)
        m_modified = true;
    if (o.statusTool)
        modGeneral::SetStatusText(3, DrawingTools::toolCaption(*o.statusTool));
    update();
}

QString DesignPaper::kindOf(DesignLabel* label, int* index) const
{
    // The picture gives 0, a caption its 1-based place; anything else is looked up among the
    // values, and a label in neither list also gives 0.
    if (label == img) {
        *index = 0;
        return QStringLiteral("img");
    }
    if (const qsizetype i = captions.indexOf(label); i >= 0) {
        *index = int(i) + 1;
        return QStringLiteral("lblField");
    }
    *index = int(values.indexOf(label)) + 1;
    return QStringLiteral("lblValue");
}

bool DesignPaper::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* label = qobject_cast<DesignLabel*>(watched))
        return labelEvent(label, event);
    return QWidget::eventFilter(watched, event);
}

bool DesignPaper::labelEvent(DesignLabel* label, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    // Outside design mode, mouse input on objects is swallowed, so nothing moves or opens.
    if (!DesignMode)
        return true;
    auto* e = static_cast<QMouseEvent*>(event);
    int index = 0;
    const QString kind = kindOf(label, &index);
    if (type == QEvent::MouseButtonDblClick) {
        Q_EMIT propertyRequested(kind, index, false);
        return true;
    }
    // m_labelPress is in the label's own coordinates. Once the label has moved, the pointer sits
    // at the press offset again, so each move adds only the new motion, turned into twips by
    // ZoomFactor.
    const auto moveBy = [&] {
        const QPointF delta = (e->position() - m_labelPress) * Twips::kPerPixel / ZoomFactor;
        if (delta.isNull())
            return;
        label->setTwips(label->twips().translated(delta));
        m_modified = true;
    };
    if (label == img) {
        // The picture is dragged and dropped: its top-left corner lands at the drop point. A
        // click or a double-click is no drag and leaves it where it is.
        if (type == QEvent::MouseButtonRelease) {
            if (e->button() == Qt::RightButton) {
                Q_EMIT propertyRequested(kind, index, true);
            } else if (m_dragging && m_pictureDragged) {
                // The drop point is taken in paper coordinates and becomes the new top-left corner
                // in twips.
                const QPointF drop = label->mapToParent(e->position());
                QRectF r = label->twips();
                r.moveTopLeft(toTwips(drop));
                label->setTwips(r);
                m_modified = true;
            }
            m_dragging = false;
            m_pictureDragged = false;
        } else if (type == QEvent::MouseButtonPress) {
            m_dragging = e->button() == Qt::LeftButton;
            m_pictureDragged = false;
            m_labelPress = e->position();
        } else if (type == QEvent::MouseMove && m_dragging && (e->buttons() & Qt::LeftButton) &&
                   (e->position() - m_labelPress).manhattanLength() >= QApplication::startDragDistance()) {
            m_pictureDragged = true;
        }
        return true;
    }
    if (type == QEvent::MouseButtonPress) {
        m_labelPress = e->position();
        m_dragging = true;
        // A value label keeps its box as the selection mark. The earlier selected value is
        // unframed, if its index still lies in the list.
        label->setFrameShape(QFrame::Box);
        if (kind == QLatin1String("lblValue")) {
            if (selectedValueLabel != 0 && selectedValueLabel != index && selectedValueLabel <= values.size())
                values[selectedValueLabel - 1]->setFrameShape(QFrame::NoFrame);
            selectedValueLabel = index;
        }
    } else if (type == QEvent::MouseMove) {
        if (e->buttons() & Qt::LeftButton)
            moveBy();
    } else if (type == QEvent::MouseButtonRelease) {
        if (m_dragging) {
            moveBy();
            // A caption loses its box when released; a value label stays framed.
            if (kind == QLatin1String("lblField"))
                label->setFrameShape(QFrame::NoFrame);
        }
        m_dragging = false;
        // A right-button release asks for the context menu after any drag has ended.
        if (e->button() == Qt::RightButton)
            Q_EMIT propertyRequested(kind, index, true);
    }
    return true;
}

}  // namespace modPrint
