#pragma once
// The keys of kd.ini that the settings window owns, described once: section, key, the control
// that shows the value, how the window reads it and how Apply writes it. Load walks the table
// in its reading order, Apply in its writing order (the table's own order).
#include <QString>
#include <QVector>

class IniDocument;
class QWidget;

namespace OptionKeys {

enum class Reading {
    None,         // not read by the window's key walk (another step reads it)
    Text,         // the value as text
    TextOrZero,   // the value as text; an empty value shows "0"
    TwoBoxes,     // a value that is not empty into the control and into the second control
    BoolReading,  // "True"/"False" in any case or a number; anything else leaves the control
    TrueTest,     // checked exactly when the value is "true" in any case
    NotEmpty,     // checked exactly when the value is not empty
    NotComma,     // checked unless the value is ","
    LeadingNumber,// the number the text begins with: 0 clear, anything else checked
    ReportStyle,  // the print style options
    Template,     // a document-template path, read whatever the print style
    LoadingYear,  // "ALL" in any case chooses the first option, anything else the second
    List,         // a chunked comma list into a list box
};

enum class Writing {
    None,            // written by another step of Apply
    Trimmed,         // the control's text without surrounding blanks
    AsTyped,         // the control's text as it stands
    Bool,            // "True" or "False"
    CheckNumber,     // "1" checked, "0" clear
    ReportStyle,     // "style1", "style2", "Manual_Draw" or "Manual_Word"
    Template,        // a document-template path, kept whatever the print style (when not empty)
    LoadingYear,     // "All" or "LocalYear"
    ListIfAny,       // the list box's items joined by ",", chunked; left out when the list is empty
    AbsoluteNumber,  // the number without its sign
    CompressDate,    // today's date, only when compaction is on and the file holds none
};

// Which step of the window's load reads a key.
enum class Group {
    Always,  // read by a step that always runs (the class-code page)
    Full,    // read by the full load (the settings file holds the incoming types)
    Login,   // read by the login page's loader
};

struct KeyRow {
    const char* section;
    const char* key;
    const char* control;        // object name of the control Apply reads
    Writing writing;
    int loadOrder;              // position in the reading order, 0 when the walk does not read it
    const char* loadControl;    // the control the value is read into (nullptr: the same control)
    Reading reading;
    Group group;
    const char* secondControl = nullptr;  // TwoBoxes: the second box
};

// The whole table, in Apply's writing order.
const QVector<KeyRow>& Rows();

// The keys of other owners that Apply carries from the old file into the new one.
struct CarriedKey {
    const char* section;
    const char* key;
};
const QVector<CarriedKey>& CarriedKeys();

// Reads the rows of group into the window's controls, in the reading order.
void Load(QWidget* window, const IniDocument& ini, Group group);
// Writes every row into ini in the writing order. Rows of a group that was not loaded keep the
// old file's value (when it had one). old is the file as it was before Apply.
void Apply(QWidget* window, IniDocument& ini, const IniDocument& old, bool fullLoaded, bool loginLoaded);

}  // namespace OptionKeys
