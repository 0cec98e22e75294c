#pragma once
// Widening the serials of every stored incoming and outgoing record number when the number of
// serial digits grows. Every row of both tables is checked first; only when all fit are they
// rewritten, in one transaction.
#include "core/modGeneral.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace Renumbering {

// A stored number taken apart around its serial: the run of digits that ends at its last digit.
struct NumberParts {
    QString SerialDigits;   // the whole trailing digit run
    QString TrimmedSerial;  // SerialDigits without leading "0" (empty when all zeros)
    QString StoredNumber;   // the number as passed in
    bool AllDigits = false; // the serial is at least oldDigitCount digits wide
    int SerialStart = -1;   // position of the serial in the trimmed number
    QString Head;           // trimmed number before the serial
    QString Tail;           // trimmed number after the serial (the end symbol)
};

NumberParts SplitRecordNumber(const QString& number, int oldDigitCount);
// The number with its serial widened to newDigitCount digits; a serial already that wide stays.
// None when the number has no serial of the old width.
std::optional<QString> WidenedNumber(const QString& number, int oldDigitCount, int newDigitCount);

// How a renumbering ended: every number widened and committed with the settings; not begun, as
// a stored number does not fit (told); or nothing changed, as a read, the update or the save
// failed (told).
enum class Outcome { Renumbered, Misfit, Failed };
// Saves the settings that hold the new digit count together with the records' transaction,
// which commitRecords commits (modGeneral::SaveSettingsWithRecords).
using SaveWithRecords = std::function<modGeneral::SettingsSave(const std::function<bool()>& commitRecords)>;
// Renumbers infile and outfile with the progress window, in one transaction that save commits
// with the settings: the stored numbers and the digit count change at one moment. A read, an
// update or a commit that fails is told by its cause (modGeneral::TellDatabaseFailure) and ends
// it at once, with nothing changed; so is a save that failed otherwise (SettingsSave::text).
Outcome RenumberAllRecords(int oldDigitCount, int newDigitCount, const SaveWithRecords& save, QWidget* parent = nullptr);

}  // namespace Renumbering
