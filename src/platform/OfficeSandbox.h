#pragma once
// The sandbox every conversion of the office suite runs in. A template comes from elsewhere,
// and the suite decides for itself what a document makes it load; so the suite is started
// under bubblewrap ("bwrap"), where it can reach nothing but what the conversion needs: no
// network (a network namespace of its own), no other process, and a file system of only the
// system's read-only parts (/usr, the font, suite and time zone configuration under /etc, the
// font cache), the suite's installation, its private profile, a private /tmp, the one input
// file read-only and the one output folder writable. Nothing of the clerk's home, the data
// root, other users' folders or the rest of the machine is there, and the environment holds
// only the variables the conversion is given. The sandbox program itself, whose environment can
// be read inside as that of the sandbox's first process, is started with none of this process's
// variables. Without a sandbox the suite is never started.
#include "platform/Process.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace OfficeSandbox {

// The sandbox program: the system's /usr/bin/bwrap, else "bwrap" on the PATH; empty when none
// is found.
QString program();
// Tests only: another sandbox program (a missing path shows the refusal); empty restores the
// one found on this machine.
void setProgram(const QString& path);

// Whether a sandbox can be made here: the program runs a trivial command in the namespaces and
// the file system view of a conversion. A success is remembered for the program; a failure is
// tried again next time (the administrator may have mended it meanwhile). False with a message
// for the user that names the cause and what to install or enable.
bool available(QString* error);

// Runs the sandbox program with arguments in process (set up by the caller, read afterwards) as
// Process::runToEnd does, with an environment of nothing but a PATH of the system's folders:
// what the suite needs inside is given by arguments.
Process::Outcome run(QProcess& process, const QStringList& arguments, int limitMs);

// The sandbox program's arguments that run suite (by its real path, the last of them) on input
// into outDir with profileFolder as its profile and, of environment, only the variables of its
// language, time zone and font configuration; the suite's own arguments follow them. The paths
// must exist and be canonical: inside, each has the same path as outside.
QStringList arguments(const QString& suite, const QString& profileFolder, const QString& input, const QString& outDir,
                      const QProcessEnvironment& environment);

}  // namespace OfficeSandbox
