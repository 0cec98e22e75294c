#pragma once
// The bookmark that receives a column of a document template: the caption of the column name,
// looked up without the square brackets that hyphenated names carry in field lists ("[local-preview]"
// fills the bookmark "存档位置", as the authoring instructions tell the user to name it).
// Header-only so that the build tool that writes the sample templates uses the same rule.
#include "printing/FieldVocabulary.h"

#include <QString>

namespace WordBookmarks {

inline QString unbracketed(const QString& entry)
{
    const QString e = entry.trimmed();
    if (e.size() >= 2 && e.startsWith(u'[') && e.endsWith(u']'))
        return e.mid(1, e.size() - 2).trimmed();
    return e;
}

inline QString bookmarkOf(const QString& entry)
{
    return modPrint::FieldCaptionOf(unbracketed(entry));
}

}  // namespace WordBookmarks
