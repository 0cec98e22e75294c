#pragma once
// ActionFailure: how a window tells the clerk that an action on the records (a search, a delete,
// a move, a replacement, an import, a print's label table) failed. A cause outside the statement
// itself is told as modGeneral::TellDatabaseFailure tells it: another program's lock or open read,
// a disk that failed, is full or read-only, a killed save's journal, a damaged file. A statement
// that the database refused on its own (a rule or a trigger of the database) is told as such, by
// the window's own lead and the error's number. Never SQLite's own words.
#include "platform/Database.h"

#include <QString>

class QWidget;

namespace ActionFailure {

// Whether error has a cause outside the statement that DatabaseActionFailureText names.
bool HasCause(const Db::Error& error);
// The message: "<cause>，<outcome>。\r<advice>" for such a cause; otherwise
// "<refused>\r数据库拒绝了这次操作（错误号 N）。", refused being the window's lead ("删除记录失败，
// 未删除任何记录。").
QString Text(const Db::Error& error, const QString& outcome, const QString& refused);
// Shows that message in an exclamation box titled "错误".
void Tell(const Db::Error& error, const QString& outcome, const QString& refused, QWidget* parent);

}  // namespace ActionFailure
