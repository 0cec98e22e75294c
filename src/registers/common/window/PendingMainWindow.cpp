/*
 * Bodies of the two main-window routines in namespace modGeneral; each returns at once.
 */
#include "registers/common/window/PendingMainWindow.h"

namespace modGeneral {
void PopupTreeMenu(QWidget*) {}
void ReleaseLaunchLock(const QString&) {}
}  // namespace modGeneral
