#include "platform/Files.h"

#include <QFile>
#include <QUuid>

#include <cstdio>

namespace Files {

QString temporarySibling(const QString& target)
{
    return target + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128);
}

bool copyAtomically(const QString& from, const QString& to, QString* error)
{
    const QString temp = temporarySibling(to);
    QFile source(from);
    if (!source.copy(temp)) {
        if (error)
            *error = source.errorString();
        QFile::remove(temp);
        return false;
    }
    QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!replace(temp, to)) {
        if (error)
            *error = QStringLiteral("无法写入 ") + to;
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool replace(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

}  // namespace Files
