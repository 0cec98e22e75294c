#include "maintenance/frmUpdateTable.h"

#include "core/ActionFailure.h"
#include "core/RecordChanges.h"
#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "registers/common/ClassTree.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

const QString kUpdateTableName = QStringLiteral("frmUpdateTable");
const Windows::Registrar updateTableRegistrar(kUpdateTableName, Windows::Kind::Child,
                                              [] { return new frmUpdateTable; });

struct ImportKind {
    const char* caption;
    const char* source;
    const char* target;
    const char* numberColumn;  // the record number, to find rows the target holds already
    const char* done;
    bool yearTree;  // the register's tree groups its records by year
};
const ImportKind kImportKinds[] = {
    {"收文", "infile1", "infile", "inceptno", "收文记录已成功导入数据库！", true},
    {"发文", "outfile1", "outfile", "issueno", "发文记录已成功导入数据库！", true},
    {"图纸", "drawing1", "drawing", "requisitionno", "图纸记录已成功导入数据库！", false},
};

// The years of the source table's rows (its localyear column), so the tree shows them; false
// when they could not be read (error says why).
bool importedYears(const ImportKind& kind, const QStringList& sourceColumns, QStringList* years, Db::Error* error)
{
    if (!kind.yearTree || !sourceColumns.contains(QStringLiteral("localyear"), Qt::CaseInsensitive))
        return true;
    const auto rs =
        Db::query(modGeneral::DbConnection(),
                  QStringLiteral("SELECT DISTINCT trim(localyear) FROM ") + Db::quote(QLatin1String(kind.source)) +
                      QStringLiteral(" WHERE localyear IS NOT NULL"),
                  {}, error);
    for (int r = 0; rs && r < rs->recordCount(); ++r)
        *years << rs->value(r, 0).toString();
    return rs.has_value();
}

// How an import ended.
struct ImportEnd {
    bool done = false;
    QString refusal;    // the import was refused before anything changed (no source table …)
    Db::Error failure;  // a read or write of the database failed (nothing changed)
    QStringList years;  // the years of the imported rows
};

// Appends the source table's rows to the target in one transaction. Every read it decides by is
// made before anything changes, and a read that fails ends the import as a failure, never taken
// for an answer (no source table, no rows imported before, no years). Neither done, nor a
// refusal, nor a failure: the clerk declined.
ImportEnd appendRows(QWidget* window, const ImportKind& kind)
{
    ImportEnd end;
    const QSqlDatabase db = modGeneral::DbConnection();
    const QString source = QLatin1String(kind.source);
    const QString target = QLatin1String(kind.target);
    const QStringList sourceColumns = Db::columnNames(db, source, &end.failure);
    if (end.failure.isSet())
        return end;
    if (sourceColumns.isEmpty()) {
        end.refusal = QStringLiteral("数据库中没有源表 ") + source + QStringLiteral("。");
        return end;
    }
    // The columns come from the two tables' own schemas; each is matched by name and quoted.
    const QStringList targetColumns = Db::columnNames(db, target, &end.failure);
    if (end.failure.isSet())
        return end;
    QStringList into;
    QStringList from;
    for (const QString& column : sourceColumns) {
        const auto match = std::find_if(targetColumns.begin(), targetColumns.end(), [&column](const QString& t) {
            return t.compare(column, Qt::CaseInsensitive) == 0;
        });
        if (match == targetColumns.end()) {
            end.refusal = QStringLiteral("源表的字段 ") + column + QStringLiteral(" 在目标表中不存在。");
            return end;
        }
        into << Db::quote(*match);
        from << Db::quote(column);
    }
    if (!importedYears(kind, sourceColumns, &end.years, &end.failure))
        return end;

    // Rows whose number the target holds already were most likely imported before.
    const QString number = QLatin1String(kind.numberColumn);
    if (sourceColumns.contains(number, Qt::CaseInsensitive)) {
        const QVariant present = Db::scalar(db,
                                            QStringLiteral("SELECT COUNT(*) FROM ") + Db::quote(source) +
                                                QStringLiteral(" s WHERE EXISTS (SELECT 1 FROM ") + Db::quote(target) +
                                                QStringLiteral(" t WHERE t.") + Db::quote(number) +
                                                QStringLiteral(" = s.") + Db::quote(number) + u')',
                                            {}, &end.failure);
        if (!present.isValid())
            return end;
        if (present.toLongLong() > 0 &&
            !Dialogs::askYes(QStringLiteral("目标表中已有 ") + QString::number(present.toLongLong()) +
                                 QStringLiteral(" 条记录的编号与源表相同，可能已经导入过。仍然导入吗？"),
                             Dialogs::Style::QuestionYesNo, QStringLiteral("导入数据"), window))
            return end;
    }

    Db::Transaction transaction(db);
    end.done =
        transaction.ok() &&
        Db::exec(db,
                 QStringLiteral("INSERT INTO ") + Db::quote(target) + QStringLiteral(" (") + into.join(u',') +
                     QStringLiteral(") SELECT ") + from.join(u',') + QStringLiteral(" FROM ") + Db::quote(source),
                 {}, nullptr, &end.failure) &&
        transaction.commit(&end.failure);
    if (!end.done && !end.failure.isSet())
        end.failure.number = -1;  // no transaction could be begun: nothing changed
    return end;
}

}  // namespace

frmUpdateTable::frmUpdateTable()
{
    setObjectName(kUpdateTableName);
    setWindowTitle(QStringLiteral(" 导入记录"));
    setFixedSize(Twips::toPixels(5400), Twips::toPixels(2700));

    Label1 = new QLabel(
        QStringLiteral(
            "首先用SQLite工具将记录源表导入到目标表所在的数据库文件file.dat（源表之字段数一定不能超过目标表字段数），"
            "然后单击即可导入数据。"),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setGeometry(Twips::rect(240, 180, 4920, 900));

    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        optTable[i] = new QRadioButton(QString::fromUtf8(kImportKinds[i].caption), this);
        optTable[i]->setObjectName(QStringLiteral("optTable_") + QString::number(i));
        optTable[i]->setGeometry(Twips::rect(480 + i * 1500, 1230, 1200, 300));
        group->addButton(optTable[i], i);
    }
    cmdAppendRec = new QPushButton(QStringLiteral("导入数据"), this);
    cmdAppendRec->setObjectName(QStringLiteral("cmdAppendRec"));
    cmdAppendRec->setGeometry(Twips::rect(1080, 1920, 1335, 420));
    connect(cmdAppendRec, &QPushButton::clicked, this, &frmUpdateTable::cmdAppendRec_Click);
    cmdClose = new QPushButton(QStringLiteral("关   闭"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(Twips::rect(2985, 1920, 1335, 420));
    connect(cmdClose, &QPushButton::clicked, this, &frmUpdateTable::cmdClose_Click);
}

void frmUpdateTable::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    cmdAppendRec->setFocus();
    if (m_centred)
        return;
    m_centred = true;
    modGeneral::FrameAndCenterChildForm(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void frmUpdateTable::cmdAppendRec_Click()
{
    int chosen = -1;
    for (int i = 0; i < 3 && chosen < 0; ++i)
        if (optTable[i]->isChecked())
            chosen = i;
    // One import per opening: the button stays off whatever happens now.
    cmdAppendRec->setEnabled(false);
    if (chosen < 0 || modGeneral::RefusedWhileFilesPending(QStringLiteral("导入未进行，目标表未作任何改动"), this))
        return;
    const ImportKind& kind = kImportKinds[chosen];
    const ImportEnd end = appendRows(this, kind);
    if (end.failure.isSet()) {
        ActionFailure::Tell(end.failure, QStringLiteral("导入未完成，目标表未作任何改动"),
                            QStringLiteral("导入失败，目标表未作任何改动！"), this);
        // Nothing was imported: the import may be tried again once the cause is gone.
        cmdAppendRec->setEnabled(true);
        return;
    }
    if (!end.refusal.isEmpty()) {
        Dialogs::msgBox(QStringLiteral("导入失败，目标表未作任何改动！\r") + end.refusal, Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        return;
    }
    if (!end.done)
        return;
    // Rows of years the class tree does not list yet would be found by a query only.
    modGeneral::AddTreeYears(end.years);
    // An open register window lists the imported records in its tree.
    RecordChanges::notify(QLatin1String(kind.target));
    Dialogs::msgBox(QString::fromUtf8(kind.done), Dialogs::Style::Information, QStringLiteral("提示"), this);
}

void frmUpdateTable::cmdClose_Click()
{
    Windows::unload(kUpdateTableName);
}
