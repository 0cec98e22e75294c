#include "platform/Shell.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QUrl>

#include <cstdlib>

namespace Shell {
namespace {

class RealShell : public Backend
{
public:
    bool openWithDefault(const QString& path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }

    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        return QProcess::startDetached(program, arguments);
    }

    void endProgram(int exitCode) override { std::exit(exitCode); }
};

RealShell g_real;
Backend* g_backend = nullptr;
bool g_ended = false;

void closeAllConnections()
{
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

void endProgram(int exitCode)
{
    g_ended = true;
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
