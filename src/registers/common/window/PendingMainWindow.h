#pragma once
// TEMPORARY: what the register windows need of the main window (its tree menu, the LaunchLock
// release), until the main window's own interface is merged.
#include <QString>

class QWidget;

namespace modGeneral {
void PopupTreeMenu(QWidget* window);
void ReleaseLaunchLock(const QString& command);
}  // namespace modGeneral
