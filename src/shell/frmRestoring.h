#pragma once
// The note of a rollback met before the splash (RestoringSave::NoteWhileAlive): the splash's
// status strip, its digit running, in a frameless window in the middle of the screen.
#include <QWidget>

class QLabel;
class StatusStrip;

class frmRestoring : public QWidget
{
    Q_OBJECT
public:
    frmRestoring();

    StatusStrip* Frame1 = nullptr;
    // The strip's line and digit.
    QLabel* lblCount = nullptr;
    QLabel* lblLoading = nullptr;
};
