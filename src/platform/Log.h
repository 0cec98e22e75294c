#pragma once
// Diagnostics. A message box tells the clerk what failed; the details it leaves out (the
// statement, the path, the helper program's own words) go to Qt's logging categories below.
// They reach stderr as usual and, once install() ran, are also appended to a log file of
// bounded size. Nothing logged is a password, a password hash or a bound value.
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lkDb)      // "lk.db": database connections and statements
Q_DECLARE_LOGGING_CATEGORY(lkOffice)  // "lk.office": the office suite converting or editing templates
Q_DECLARE_LOGGING_CATEGORY(lkPrint)   // "lk.print": printers and the print spooler
Q_DECLARE_LOGGING_CATEGORY(lkFiles)   // "lk.files": files the program writes
Q_DECLARE_LOGGING_CATEGORY(lkShell)   // "lk.shell": files opened with their default program
Q_DECLARE_LOGGING_CATEGORY(lkApp)     // "lk.app": start-up

namespace Log {

// $XDG_STATE_HOME/ledgerkeeper/ledgerkeeper.log, ~/.local/state/ledgerkeeper/ledgerkeeper.log
// when XDG_STATE_HOME is unset or not an absolute path.
QString filePath();

// From now on messages of the program's categories, and warnings of any category, are also
// appended to filePath() (its folder is created private). A file that grows past the limit is
// moved to "<file>.1", replacing the one before, and a new file is begun. Neither the file nor
// its folder is reached through a link, nor a file of another user or with a second name: then
// nothing goes to a file. The file is made private (0600).
void install();
// Stops writing the file (tests; the end of the program closes it by itself).
void uninstall();

constexpr qint64 kDefaultMaxBytes = 1024 * 1024;
void setMaxBytesForTests(qint64 bytes);

}  // namespace Log
