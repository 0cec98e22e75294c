#pragma once
// The About window: the version and the user's organisation and name over a background picture;
// a click anywhere on it, or Esc, closes it. It stands over its owner (the main window).
#include <QLabel>
#include <QWidget>

class frmAbout : public QWidget
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner = nullptr);

    QLabel* lblVersion = nullptr;
    QWidget* Picture1 = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void Form_MouseMove();
    void closeWindow();

    bool m_centred = false;
};
