// Build-time tool: lays out what the program folder needs beyond the copied resources.
//   lk_buildtool <resources folder> <program folder>
// Makes the seed database file.dat from schema.sql (the label tables are created from the
// record tables' own statements so their columns always match) and the sample document
// templates of "sample template"; the help PDF; the alarm tune info.mid.
#include "AlarmTune.h"
#include "SampleTemplates.h"
#include "helppdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

namespace {

// Prints the message with the tool's prefix and returns 1, so callers can return its result
// directly.
int fail(const QString& message)
{
    std::fprintf(stderr, "lk_buildtool: %s\n", qPrintable(message));
    return 1;
}

// Gathers lines until one ends in ';', then runs the gathered text as one query. On the first
// failure, error gets the driver message plus the failing statement, and no later statement runs.
bool execAll(QSqlDatabase& db, const QString& script, QString* error)
{
    // Statements are separated by ";" at a line end; comment lines are skipped.
    QString statement;
    for (const QString& line : script.split(u'\n')) {
        const QString t = line.trimmed();
        if (t.startsWith(QStringLiteral("--")) || t.isEmpty())
            continue;
        statement += line + u'\n';
        if (t.endsWith(u';')) {
            QSqlQuery q(db);
            if (!q.exec(statement)) {
                *error = q.lastError().text() + QStringLiteral(" in: ") + statement;
                return false;
            }
            statement.clear();
        }
    }
    return true;
}

// Builds file.dat afresh from schema.sql. It then adds, for each of infile, outfile and drawing, a
// labelof copy made from the stored CREATE statement: CREATE TABLE infile (...) becomes CREATE
// TABLE labelofinfile (...), with the same columns.
int makeSeedDatabase(const QString& resources, const QString& app)
{
    QFile schemaFile(resources + QStringLiteral("/schema.sql"));
    if (!schemaFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read schema.sql"));
    const QString schema = QString::fromUtf8(schemaFile.readAll());
    const QString target = app + QStringLiteral("/file.dat");
    // Removed first so that the schema's CREATE TABLE statements run against an empty database.
    QFile::remove(target);
    int rc = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
        db.setDatabaseName(target);
        if (!db.open())
            return fail(db.lastError().text());
        QString error;
        if (!execAll(db, schema, &error)) {
            rc = fail(error);
        } else {
            for (const char* table : {"infile", "outfile", "drawing"}) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"));
                q.addBindValue(QString::fromLatin1(table));
                if (!q.exec() || !q.next()) {
                    rc = fail(QStringLiteral("missing table ") + QLatin1String(table));
                    break;
                }
                QString sql = q.value(0).toString();
                // finish releases the SELECT before the same connection changes the schema.
                q.finish();
                // The replace is case-sensitive and expects a single space, so schema.sql must
                // spell each statement exactly as CREATE TABLE <name>.
                sql.replace(QStringLiteral("CREATE TABLE ") + QLatin1String(table),
                            QStringLiteral("CREATE TABLE labelof") + QLatin1String(table));
                QSqlQuery create(db);
                if (!create.exec(sql)) {
                    rc = fail(create.lastError().text());
                    break;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    // Only a complete database is given owner read-write and read-only access for everyone else.
    if (rc == 0)
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther);
    return rc;
}

}  // namespace

int main(int argc, char** argv)
{
    // The help PDF comes first because it creates and destroys its own QGuiApplication, and only
    // one application object may exist at a time. With the wrong argument count it returns 0, and
    // the check below reports the usage.
    if (const int rc = makeHelpPdf(argc, argv)) return rc;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: lk_buildtool <resources> <program folder>"));
    const QString resources = args[1];
    const QString out = args[2];
    QDir().mkpath(out);
    const int rc = makeSeedDatabase(resources, out);
    if (rc != 0)
        return rc;
    // The steps run in order, and the first nonzero result ends the run.
    if (const int templates = makeSampleTemplates(out))
        return templates;
    return makeAlarmTune(out);
}
