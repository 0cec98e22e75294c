#pragma once
// Bytes of a string literal, NUL bytes included (QByteArray("...") stops at the first NUL).
#include <QByteArray>

#include <cstddef>

template <std::size_t N>
QByteArray bytesOf(const char (&literal)[N])
{
    return QByteArray(literal, static_cast<qsizetype>(N - 1));
}
