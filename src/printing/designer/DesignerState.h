#pragma once
// The print designer's shared state: which template is being designed or printed, the mode,
// and the fields the field chooser handed over. Module variables of modPrint, living for the
// whole run on the one user-interface thread.
#include <QList>
#include <QString>

namespace modPrint {

// One field chosen in the field chooser: the caption the user saw and the table's real column
// (kept, so that a caption shared by two columns still names the right one).
struct SelectedField {
    QString caption;
    QString column;
};

inline bool DesignMode = false;           // true: designing; false: printing a record
inline double ZoomFactor = 1.0;           // the view scale; the view-size list stays disabled
inline QString SelectedObjectKind;        // "lblField", "lblValue", "img" or empty
inline int SelectedObjectIndex = -1;
inline QString TemplateSection;           // "Infile", "outfile", "drawing"
inline QString TemplatePrefix;            // "in-", "out-", "drw-" (either case)
inline QString TemplateFile;              // "in_d.fmt", "out_d.fmt", "drw_d.fmt"
inline QList<SelectedField> SelectedFields;  // consumed by the designer's next load
inline bool FieldsPending = false;        // the chooser's OK handed fields over (possibly none)
inline double PrinterOffsetY = 0;         // cm, the last vertical centring offset

// Back to the start values (tests).
void ResetDesignerState();

}  // namespace modPrint
