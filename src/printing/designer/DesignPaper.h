#pragma once
// The designer's paper: an A4 sheet at its true size that keeps what is drawn on it (lines,
// boxes, the margin marks, a loaded background), with the caption labels, value
// labels and the one picture as objects on it, and the tool feedback shapes over them. Mouse
// input on the paper drives the drawing tools; labels are dragged into place in design mode.
// Object positions are kept in twips, exactly as the template file stores them.
#include "printing/designer/DrawingTools.h"
#include "printing/designer/SheetPrinting.h"
#include "printing/designer/TemplateFile.h"

#include <QImage>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace modPrint {

// A caption or value label, or the picture, placed in twips.
class DesignLabel : public QLabel
{
    Q_OBJECT
public:
    DesignLabel(QWidget* paper, const QString& name);

    QRectF twips() const { return m_twips; }
    void setTwips(const QRectF& twips);
    const TemplateFont& templateFont() const { return m_font; }
    void setTemplateFont(const TemplateFont& font);
    // Value labels: the column they print (stored form) and their word wrap.
    QString column;
    bool wrap = false;
    // The picture: its file (empty: the built-in picture) and the picture itself.
    QString picturePath;
    QImage picture;
    void setPicture(const QImage& image);

    // A value label sizes itself to its text: keeping its width and growing in height with word
    // wrap, fitting the text on one line without.
    void fitToText();

    // A label made with the label tool stands out from the paper on a grey ground while the
    // design is open; that ground is never saved or printed.
    void setShaded(bool shaded);
    bool isShaded() const { return autoFillBackground(); }

private:
    QRectF m_twips;
    TemplateFont m_font;
};

class DesignPaper : public QWidget
{
    Q_OBJECT
public:
    explicit DesignPaper(QWidget* parent = nullptr);

    // Pixels of the paper at 100 %.
    static QSize paperPixels();
    static double twipsPerPixel() { return 15.0; }

    DrawingTools tools;

    // ---- the drawn image ----
    QImage& drawing() { return m_drawing; }
    void clearDrawing();
    // Replaces the drawn image with a picture (scaled to the paper).
    void setBackground(const QImage& picture);
    // The designer's title, twice, sideways, painted over the paper on screen only; and the
    // corner marks of the print area (design mode).
    static void DrawDesignerBanner(QPainter& p, const QString& text);
    static void DrawMarginMarks(QImage& image, double left, double right, double top, double bottom, bool wipe);
    // What is saved as the template's background: the drawn image, marks wiped.
    QImage backgroundForSave() const;

    // ---- objects ----
    QList<DesignLabel*> captions;  // lblField(1..n)
    QList<DesignLabel*> values;    // lblValue(1..m)
    DesignLabel* img = nullptr;    // img(0)
    DesignLabel* addCaption(const TemplateLabel& label);
    DesignLabel* addValue(const TemplateLabel& label, const QString& column);
    void removeLabels();
    // No labels, the picture hidden and back to the built-in one at its default place, the
    // drawing white.
    void clearAll();
    // The patterns' fonts: labels made later take them (the property dialog's "same font").
    TemplateFont captionPattern;
    TemplateFont valuePattern;
    // Labels made with the label tool since the designer opened.
    int newLabelCount = 0;
    int selectedValueLabel = 0;  // 1-based, 0 none

    // The design as it stands: captions, values (their column names), picture.
    DesignTemplate design() const;
    // The page as it prints: the labels' texts.
    PrintSheet sheet() const;

    static QImage builtInPicture();

    // Everything of a design on the paper, to put it back exactly as it stood: a record printed
    // through the designer fills the same paper.
    struct Snapshot {
        struct Label {
            TemplateLabel label;  // text as shown (value labels: the field's caption)
            QString column;       // value labels
            bool shaded = false;
        };
        QList<Label> captions;
        QList<Label> values;
        TemplatePicture picture;
        QImage pictureImage;
        QImage drawing;
        int newLabelCount = 0;
        bool modified = false;
    };
    Snapshot snapshot() const;
    void restore(const Snapshot& snapshot);

    // Whether the design changed since it was laid out, loaded or saved.
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

Q_SIGNALS:
    // A double-click on an object, or a right-button release (menu true): the property
    // command for it ("lblField", "lblValue", "img"; index 1-based, 0 for the picture).
    void propertyRequested(const QString& kind, int index, bool menu);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const DrawingTools::Outcome& outcome);
    void setupObject(DesignLabel* label);
    bool labelEvent(DesignLabel* label, QEvent* event);
    QPointF toTwips(const QPointF& pixels) const;
    QString kindOf(DesignLabel* label, int* index) const;

    QImage m_drawing;
    QPointF m_labelPress;
    bool m_dragging = false;
    bool m_pictureDragged = false;  // the picture's press has moved beyond a click
    bool m_modified = false;
};

}  // namespace modPrint
