#pragma once
// Part of the file layer (platform/Files.h is its entry point and gives the order of its pieces):
// the last failure of a function of the layer in this thread, and its wording for the clerk. Any
// caller may read and word it.
#include <QString>

namespace Files {

// The last failure of a function of the file layer in this thread: the file it could not write (or
// read, when a copy's source failed), the errno, the link it refused to write through, and
// whether it refused a file of a set left half replaced (see pendingSets).
struct Failure {
    QString path;
    int code = 0;
    bool reading = false;
    QString link;
    bool pendingSet = false;
    // A cause that no errno names (a database another program holds, a journal that names a place
    // outside the data root), worded already, and what to do about it; empty otherwise.
    QString told;
    QString advice;
};
Failure lastFailure();
// A failure's cause in the program's words, naming the file where the file itself refused (a
// settings file made read-only) and otherwise the folder it was to be written in, never a
// temporary's or a journal's name nor the system's English: "没有写入“…/Default”的权限".
QString causeText(const Failure& failure);
// What the clerk can do about it: "请检查该文件夹及其中文件的权限后再试。" and so on (the advice of
// a cause worded already).
QString adviceText(const Failure& failure);
// The clerk's message for a failed write: which folder (or file), which cause, followed by
// outcome (what was not done), e.g. "设置未保存", and what the clerk can do.
QString failureText(const Failure& failure, const QString& outcome);
// The same for the last failure of this thread.
QString lastFailureText(const QString& outcome);
// The error text that the functions of the layer give is that cause as one sentence ("<cause>。");
// the log keeps the file's own name and the system's words.

}  // namespace Files

// For the pieces of the file layer above this one; the rest of the program uses what lies in
// namespace Files.
namespace Files::detail {

// Notes the failure as this thread's last and gives its cause in the program's words; the log
// keeps the file's own name and the system's words.
void setError(QString* error, const QString& path, int code, bool reading = false);
// Notes a failure worded otherwise as this thread's last.
void setLastFailure(const Failure& failure);

}  // namespace Files::detail
