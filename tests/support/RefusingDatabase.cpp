/*
 * Sets up one of several database faults for a test. The holder kinds keep another program's lock
 * or read open through a HeldDatabase; the disk kinds install the failing layer and reopen the
 * program-wide connection through it. active tells whether the fault really holds, and
 * expectedText builds the message the clerk should see, naming the database for holder faults and
 * its folder for disk faults.
 */
#include "support/RefusingDatabase.h"

#include "core/modGeneral.h"
#include "platform/Database.h"

#include <QFileInfo>

const char* RefusingDatabase::name(Fault fault)
{
    switch (fault) {
    case Fault::Locked:
        return "another program's exclusive lock";
    case Fault::Reading:
        return "another program's open read";
    case Fault::FailingDisk:
        return "a failing disk";
    case Fault::MidWrite:
        return "another program's save under way";
    case Fault::FailingReads:
        return "a disk that fails to read";
    }
    // Reached only for a value outside the enum, since the switch names every fault.
    return "";
}

RefusingDatabase::RefusingDatabase(Fault fault, const QString& path)
{
    switch (fault) {
    case Fault::Locked:
        m_holder.emplace(path, HeldDatabase::Hold::Locked);
        break;
    case Fault::Reading:
        m_holder.emplace(path, HeldDatabase::Hold::Reading);
        break;
    case Fault::MidWrite:
        m_holder.emplace(path, HeldDatabase::Hold::MidWrite);
        break;
    case Fault::FailingDisk:
    case Fault::FailingReads:
        // Only connections opened after the layer is in go through it.
        FailingDisk::install();
        // Reopening under the program's connection name puts the program's own connection on the
        // failing layer.
        Db::open(modGeneral::DbConnectionName, path, false);
        m_disk.emplace(fault == Fault::FailingDisk ? FailingDisk::Fails::Writes : FailingDisk::Fails::Reads);
        HeldDatabase::resetWaits();
        break;
    }
}

bool RefusingDatabase::active() const
{
    // A disk fault holds as soon as it is built; a holder fault holds only if the holder got its
    // lock.
    return m_disk || (m_holder && m_holder->held());
}

QString RefusingDatabase::expectedText(Fault fault, const QString& path, const QString& outcome)
{
    switch (fault) {
    case Fault::Locked:
    case Fault::MidWrite:
        return QStringLiteral("数据库“%1”正被其他程序独占使用，%2。\r请关闭正在使用它的程序后再试。")
            .arg(path, outcome);
    case Fault::Reading:
        return QStringLiteral("数据库“%1”正被其他程序读取，%2。\r请关闭正在使用它的程序后再试。").arg(path, outcome);
    case Fault::FailingDisk:
    case Fault::FailingReads:
        return QStringLiteral("读写“%1”时磁盘出错，%2。\r请检查该磁盘后再试。")
            .arg(QFileInfo(path).absolutePath(), outcome);
    }
    return {};
}
