/*
 * Runs SQL in a forked child process that owns its own SQLite connection. The child and the test
 * talk over two pipes: the test sends a length-prefixed statement and the child answers with the
 * result code. The constructor forks, run sends one command and waits for its answer, and the
 * destructor closes both pipes and reaps the child.
 */
#include "support/AnotherProgram.h"

#include "support/ForkedChild.h"

#include <QFile>

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The loop is needed because read may return fewer bytes than asked. End of file or an error (n <=
// 0) gives false, which ends the child's loop or makes run answer -1.
bool readAll(int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

bool writeAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// The other program: each command is the length of its text and the text; each answer SQLite's
// result code. It ends when the test closes the commands or goes.
[[noreturn]] void runStatements(const char* file, int commands, int answers)
{
    sqlite3* db = nullptr;
    const int opened = sqlite3_open(file, &db);
    for (;;) {
        quint32 length = 0;
        if (!readAll(commands, &length, sizeof length))
            break;
        QByteArray sql(int(length), '\0');
        if (!readAll(commands, sql.data(), length))
            break;
        // When the open failed, each command is answered with the open's own code and no SQL is
        // run.
        const int rc = opened == SQLITE_OK ? sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) : opened;
        if (!writeAll(answers, &rc, sizeof rc))
            break;
    }
    sqlite3_close(db);
    ::_exit(0);
}

}  // namespace

AnotherProgram::AnotherProgram(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    const ForkedChild child = forkWithPipes(
        [&file](int commands, int answers) { runStatements(file.constData(), commands, answers); });
    m_program = child.pid;
    m_commands = child.commands;
    m_answers = child.answers;
}

AnotherProgram::~AnotherProgram()
{
    // A failed fork leaves m_program at or below zero and there are no pipes to close. Otherwise,
    // closing the command pipe makes the child's next read fail, so it closes its database and
    // exits, and waitpid then reaps it.
    if (m_program <= 0)
        return;
    ::close(m_commands);
    ::close(m_answers);
    ::waitpid(m_program, nullptr, 0);
}

int AnotherProgram::run(const QByteArray& sql)
{
    const quint32 length = quint32(sql.size());
    // Any write or read that fails on the pipes answers -1, the same as when no child was started.
    int rc = -1;
    if (m_program <= 0 || !writeAll(m_commands, &length, sizeof length) ||
        !writeAll(m_commands, sql.constData(), length) || !readAll(m_answers, &rc, sizeof rc))
        return -1;
    return rc;
}
