#pragma once
// The names the class lists of kd.ini can hold: every list is stored as one comma list in a
// settings key, which both the settings window and the drawing window (a typed job number or
// unit joins its list) write.
#include <QString>

namespace ClassLists {

// Whether a class name, class code or quick-fill phrase can be stored in a comma list; when
// not, the message that refuses it.
bool IsStorableName(const QString& name, QString* message);

}  // namespace ClassLists
