#pragma once
// Putting a saved template on the designer's paper, filled with the record of the kind's label
// table: the background, the picture, the caption labels and the value labels showing the
// record's texts (a "," starts a new line). The template's column names are checked against the
// label table's real columns before they reach SQL.
#include "printing/designer/TemplateFile.h"

#include <QString>
#include <QStringList>

namespace modPrint {

class DesignPaper;

struct FillResult {
    bool filled = false;
    // When nothing was filled: the message and its title.
    QString error;
    QString errorTitle;
    // When filled: what could not be shown as stored (missing pictures …), one line each.
    QStringList problems;
};

// Empties the paper (labels, picture, drawing) and fills it from the kind's template.
FillResult FillPaperFromTemplate(DesignPaper& paper, const TemplateKind& kind);

}  // namespace modPrint
