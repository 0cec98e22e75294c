/*
 * Hands a folder tree to an unprivileged user and switches the file-access identity to that user
 * while the object lives, then back to root. It acts only when the effective user is root.
 */
#include "support/OrdinaryUser.h"

#include <QDirIterator>
#include <QFile>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr uid_t kNobody = 65534;
}

OrdinaryUser::OrdinaryUser(const QString& tree)
{
    if (geteuid() != 0)
        return;
    const QByteArray root = QFile::encodeName(tree);
    // lchown changes each entry itself, not what a link points to; failures are ignored.
    [[maybe_unused]] int rc = lchown(root.constData(), kNobody, kNobody);
    QDirIterator it(tree, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        rc = lchown(QFile::encodeName(it.next()).constData(), kNobody, kNobody);
    setfsgid(kNobody);
    setfsuid(kNobody);
    m_switched = true;
}

OrdinaryUser::~OrdinaryUser()
{
    if (m_switched) {
        setfsuid(0);
        setfsgid(0);
    }
}

bool OrdinaryUser::setMode(const QString& path, unsigned mode)
{
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

unsigned OrdinaryUser::modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type: a regular file at 0100600 gives 0600.
    return st.st_mode & 07777;
}
