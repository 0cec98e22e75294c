/*
 * Routes desktop actions through a Backend: opening a file with its default program, starting a
 * detached program, and ending the process. The Backend is the built-in real one unless setBackend
 * installed another. endProgram first sets a flag and logs, then closes every open database
 * connection, and only then hands the exit to the backend. Under a backend that returns,
 * programEnded still reports the end. defaultHandler asks xdg-mime for the desktop entry of the
 * file's type, and the real backend puts it in its warning when an open fails.
 */
#include "platform/Shell.h"

#include "platform/Log.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QUrl>

#include <cstdlib>

namespace Shell {
namespace {

class RealShell : public Backend
{
public:
    bool openWithDefault(const QString& path) override
    {
        const bool ok = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        if (!ok)
            qCWarning(lkShell).noquote() << "no program opened" << path << "; program for its type:" << defaultHandler(path);
        return ok;
    }

    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        // startDetached leaves the new program running on its own; the result says only whether it
        // started.
        const bool ok = QProcess::startDetached(program, arguments);
        if (!ok)
            qCWarning(lkShell).noquote() << "cannot start" << program;
        return ok;
    }

    // std::exit ends the process here, without returning to the event loop or to the caller.
    void endProgram(int exitCode) override { std::exit(exitCode); }
};

RealShell g_real;
Backend* g_backend = nullptr;
bool g_ended = false;

void closeAllConnections()
{
    // The inner block lets each handle go before the next name is taken. Passing false to
    // QSqlDatabase::database gets the connection without opening it when it is closed.
    for (const QString& name : QSqlDatabase::connectionNames()) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
    }
}

}  // namespace

Backend& backend()
{
    return g_backend ? *g_backend : g_real;
}

void setBackend(Backend* b)
{
    g_backend = b;
}

bool openWithDefault(const QString& path)
{
    return backend().openWithDefault(path);
}

bool startProgram(const QString& program, const QStringList& arguments)
{
    return backend().startProgram(program, arguments);
}

QString defaultHandler(const QString& path)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return {};
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return {};
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess process;
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"), type});
    // After a 10 s wait the query is killed and reaped for up to 1 s, so no child is left running;
    // the answer is then empty.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

void endProgram(int exitCode)
{
    // Set before anything else, so that programEnded is true whatever the backend then does.
    g_ended = true;
    qCInfo(lkApp).noquote() << "program ended at once, without the exit steps, with status" << exitCode;
    closeAllConnections();
    backend().endProgram(exitCode);
}

bool programEnded()
{
    return g_ended;
}

void resetForTests()
{
    g_ended = false;
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

}  // namespace Shell
