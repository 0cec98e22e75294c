#pragma once
// The real main window with its alarm list and watch, and a stand-in register window whose
// fields the desk tools write into.
#include "support/AlarmFile.h"
#include "support/MainWindowFixture.h"

#include <QLineEdit>

class ToolsFixture : public MainWindowFixture
{
protected:
    QString alarmFile() const { return home() + QStringLiteral("/kdnotice.ini"); }
    // The main window's alarm list as "hh:mm|note".
    QStringList listed() const;

    // A register window (stand-in) with the fields txtInput_1 "abcdef" and txtInput_2, locked
    // as the register windows lock their fields in browse mode; txtInput_1 has the focus and
    // FocusedFieldIndex is 1.
    QWidget* openRegister();
    QLineEdit* field = nullptr;
    QLineEdit* lockedField = nullptr;
};
