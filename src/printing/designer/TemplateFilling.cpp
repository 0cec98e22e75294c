/*
 * Fills the designer's paper from a saved template: it clears the paper, reads the template's
 * design and select list, reads one record from the kind's label table, then places the
 * background, the picture, the captions and the value labels. A failure before anything is placed
 * returns an unfilled FillResult with a message and title. A picture that cannot be read after
 * that point is noted in problems, and filling goes on. Value label i shows column i of the
 * record's first row.
 */
#include "printing/designer/TemplateFilling.h"

#include "core/modGeneral.h"
#include "printing/LabelColumns.h"
#include "printing/designer/DesignPaper.h"

namespace modPrint {
namespace {

const QString kFillingNotPrinted = QStringLiteral("未打印");

// Builds an unfilled result (filled stays false) that carries the message; the title falls back to
// the generic error title.
FillResult failure(const QString& error, const QString& title = QStringLiteral("错误"))
{
    FillResult r;
    r.error = error;
    r.errorTitle = title;
    return r;
}

}  // namespace

FillResult FillPaperFromTemplate(DesignPaper& paper, const TemplateKind& kind)
{
    // Clearing comes first, so any failure below leaves an empty paper rather than the previous
    // design.
    paper.clearAll();
    DesignTemplate design;
    QStringList selectList;
    QString error;
    if (!readTemplate(kind, &design, &selectList, &error))
        return failure(error);

    // A label table that cannot be read is told by its cause (another program's lock, a failing
    // disk), never as columns the template names wrongly.
    const QString table = labelTableOf(kind.section);
    QStringList storedValues;
    // The value labels' stored texts are their column names; they go to readRecord in template
    // order, so record.columns[i] pairs with design.values[i] in the loop below.
    for (const TemplateLabel& v : design.values)
        storedValues << v.text;
    const LabelColumns::LabelRecord record =
        LabelColumns::readRecord(modGeneral::DbConnection(), table, storedValues, selectList);
    switch (record.outcome) {
    case LabelColumns::LabelRecord::Outcome::Read:
        break;
    case LabelColumns::LabelRecord::Outcome::BadColumn:
        return failure(LabelColumns::badColumnText(), LabelColumns::badColumnTitle());
    case LabelColumns::LabelRecord::Outcome::Unreadable:
        // The template is sound: the clerk is told why the record could not be read.
        return failure(modGeneral::DatabaseActionFailureText(record.error, QStringLiteral("未打印")));
    }

    FillResult result;
    result.filled = true;
    QImage picture;
    QString pictureError;
    // A missing or unreadable background does not stop the fill; it only adds a problem line.
    if (readPictureFile(BackgroundPath(kind.prefix), &picture, &pictureError))
        paper.setBackground(picture);
    else
        result.problems << QStringLiteral("模板背景：") + pictureError;
    // The picture label takes its stored position and path even when the template keeps it hidden.
    DesignLabel* img = paper.img;
    img->setTwips(design.picture.twips);
    img->picturePath = design.picture.path;
    if (design.picture.shown) {
        // A shown picture with an empty path is shown without loading any file; a failed read adds
        // a problem and still shows the label.
        if (!design.picture.path.isEmpty()) {
            if (readPictureFile(design.picture.path, &picture, &pictureError))
                img->setPicture(picture);
            else
                result.problems << QStringLiteral("模板图片：") + pictureError + QStringLiteral("（以默认图片代替）");
        }
        img->show();
    }
    for (const TemplateLabel& c : design.captions)
        paper.addCaption(c);
    for (int i = 0; i < design.values.size(); ++i) {
        TemplateLabel v = design.values[i];
        // With no row read, every value label is still placed at its stored position, with blank
        // text.
        v.text = record.row.isEmpty() ? QString()
                                      : LabelColumns::printedText(table, record.columns[i], record.row.value(0, i));
        // The second argument keeps the stored column name apart from the printed text given to v.
        paper.addValue(v, design.values[i].text)->fitToText();
    }
    paper.update();
    return result;
}

}  // namespace modPrint
