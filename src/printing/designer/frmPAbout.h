#pragma once
// The print designer's about box: a small grey child window centred in the main window; a
// click with either mouse button anywhere on it, or Esc, closes it (it has no close button).
#include <QWidget>

class QLabel;

class frmPAbout : public QWidget
{
    Q_OBJECT
public:
    frmPAbout();

    QLabel* lblTitle = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblFor = nullptr;
    QLabel* Image1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void closeWindow();
    static bool closes(Qt::MouseButton button);

    bool m_centred = false;
};
