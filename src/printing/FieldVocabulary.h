#pragma once
// The field vocabulary: column names of the record and label tables and the Chinese captions the
// user sees. Captions are the names of a document template's bookmarks and the texts of a designed
// template's value labels, so they are part of stored formats and must stay character for character.
#include <QString>

namespace modPrint {

// The caption of a column name (matched in lower case, without the enclosing square brackets of
// the hyphenated names); a name in no row comes back unchanged.
QString FieldCaptionOf(const QString& fieldName);
// The column name of a caption, as written in the table (brackets and capitals kept); a caption
// in no row comes back unchanged.
QString FieldNameOf(const QString& caption);

// One row of the table, in its order (the earlier row wins where a name or a caption stands twice).
struct VocabularyRow {
    const char* columnName;  // as returned by FieldNameOf
    const char* caption;     // UTF-8
};
// The 60 rows.
const VocabularyRow* vocabularyRows(int* count);

}  // namespace modPrint
