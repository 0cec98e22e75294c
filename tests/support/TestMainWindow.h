#pragma once
// A stand-in main window for tests of child windows: a QMainWindow with an MDI area and the
// status-bar panels "StatusBar1Panel1" … "StatusBar1Panel8" that the window utilities read and
// write. It registers itself as modGeneral::MainWindow / MainMdiArea while it lives.
#include <QMainWindow>

class QLabel;
class QMdiArea;

class TestMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    TestMainWindow();
    ~TestMainWindow() override;

    QMdiArea* area() const { return m_area; }
    QLabel* panel(int number) const;

private:
    QMdiArea* m_area = nullptr;
};
