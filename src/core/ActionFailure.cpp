/*
 * Words a failed action on the records for the clerk. HasCause decides whether the failure lies
 * outside the statement; if so, Text uses DatabaseActionFailureText with the outcome. Otherwise it
 * uses the window's own lead with the error number, and Tell shows that text in an exclamation
 * box.
 */
#include "core/ActionFailure.h"

#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "platform/DiskSpace.h"

namespace ActionFailure {

bool HasCause(const Db::Error& error)
{
    return error.held || error.journalLeft || error.damaged ||
           DiskSpace::causeOf(error, modGeneral::DatabasePath()) != DiskSpace::Cause::Other;
}

QString Text(const Db::Error& error, const QString& outcome, const QString& refused)
{
    if (HasCause(error))
        return modGeneral::DatabaseActionFailureText(error, outcome);
    // The error number is shown only when it is positive. For example, 19 adds "（错误号 19）", and 0
    // leaves the number out.
    return refused + (error.number > 0 ? QStringLiteral("\r数据库拒绝了这次操作（错误号 %1）。").arg(error.number)
                                       : QStringLiteral("\r数据库拒绝了这次操作。"));
}

void Tell(const Db::Error& error, const QString& outcome, const QString& refused, QWidget* parent)
{
    Dialogs::msgBox(Text(error, outcome, refused), Dialogs::Style::Exclamation, QStringLiteral("错误"), parent);
}

}  // namespace ActionFailure
