#pragma once
// Bytes of a string literal, NUL bytes included (QByteArray("...") stops at the first NUL).
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>

template <std::size_t N>
QByteArray bytesOf(const char (&literal)[N])
{
    return QByteArray(literal, static_cast<qsizetype>(N - 1));
}

// The whole content of a file (empty when it cannot be read).
inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
