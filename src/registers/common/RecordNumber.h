#pragma once
// Record numbers of the registers: the number-taken check, the serial range of a class in the
// class tree with its gap and cross-year hints, the serial of a leaf, the zero fill, and the
// composition of a RecordNumber that the incoming and outgoing number makers share.
#include "platform/Database.h"
#include "registers/common/RegisterInfo.h"

#include <QString>

#include <optional>

class QTreeWidget;

namespace modGeneral {

// The largest and smallest serial among the record leaves of a class node; 0 and 0 when the
// class has no leaf.
struct NumberRange {
    int Max = 0;
    int Min = 0;
};

// Whether the register's table already holds the number (trimmed, compared as stored numbers
// are compared). Answers false at once while the status panel 2 reads "浏览记录". When the number
// is taken shows "编号验证错误：…" and answers true. A failing query answers false and fills
// error (no message).
bool IsNumberTaken(const RegisterInfo& reg, const QString& number, Db::Error* error = nullptr);

// The NumberRange of the class node keyed classNodeKey (see ClassNodeKey). May show the
// cross-year hint (empty class, numbering across years, several years loaded) or the gap hint
// (fewer leaves than the serials call for), only while a register window is shown maximized.
// None when no node carries the key, or the class has leaves but none with a readable serial.
std::optional<NumberRange> GetClassNumberRange(QTreeWidget* tree, const QString& classNodeKey);

// The serial of a leaf text "name【number】" by the numbering settings; nodeText is rewritten to
// the serial text the value was read from. None when nothing follows "【", the text is shorter
// than the end symbol, or the serial is beyond 32767.
std::optional<int> GetSerialFromNodeText(QString& nodeText);

// The trimmed serial with leading zeros to [No-Rule] NoDigitsCount digits. None when the serial
// is wider than that, or the count is not a number.
std::optional<QString> PadSerial(const QString& serial);

// [No-Rule] BoolInsertYear as every reader takes it: a truth value ("True"/"False" in any case,
// or a number); missing or unreadable means the year is inserted.
bool InsertYearInNumber();

// Every run of hyphens becomes one hyphen, then one leading hyphen is dropped.
QString FoldNumberHyphens(QString number);
// prefix, link symbol, year part, padded serial and end symbol joined, hyphens folded.
QString ComposeRecordNumber(const QString& prefix, const QString& linkSymbol, const QString& yearPart,
                            const QString& paddedSerial, const QString& endSymbol);

// The next number of a class: the largest serial of the class node classNodeKey (0 when the
// node is missing), plus the leading number of noStartText, plus 1, zero-filled, with the
// [No-Style] prefix of reg's type typePos and class classPos, the link symbol, the year of
// today in brackets when inserted, and the end symbol. Empty when the serial does not fit
// NoDigitsCount digits (or 16 bits): a number without its serial is never proposed.
//
// skipStored: a number the register's table already holds is never proposed; the serial then
// moves on to the first number that is free (a record of another year, or typed by hand, may
// hold the number the class's leaves call for). A number whose lookup failed is never proposed
// on a guess: the result is then empty and error (when given) says why.
QString MakeRecordNumber(const RegisterInfo& reg, QTreeWidget* tree, const QString& classNodeKey, int typePos,
                         int classPos, const QString& noStartText, bool skipStored = false,
                         Db::Error* error = nullptr);

// The next automatic number of a class as the register window proposes it (largest serial of
// the class's records of the current year, plus 1, moved on past numbers already stored), read
// from the database without a register window. Empty when no number can be built.
QString NextRecordNumber(const RegisterInfo& reg, int typePos, int classPos, Db::Error* error = nullptr);

}  // namespace modGeneral
