#include "support/LoggedLines.h"

#include <QtGlobal>

namespace {

// The collecting object's category and lines, and the handler it passes each message on to.
const char* g_category = nullptr;
QStringList* g_lines = nullptr;
QtMessageHandler g_passOn = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, g_category) == 0)
        *g_lines << message;
    g_passOn(type, context, message);
}

}  // namespace

LoggedLines::LoggedLines(const char* category)
{
    Q_ASSERT(!g_lines);
    g_category = category;
    g_lines = &m_lines;
    g_passOn = qInstallMessageHandler(collect);
}

LoggedLines::~LoggedLines()
{
    qInstallMessageHandler(g_passOn);
    g_lines = nullptr;
}
