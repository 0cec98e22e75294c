#pragma once
// The About window: the version and the user's organisation and name over a background picture;
// a click anywhere on it closes it.
#include <QLabel>
#include <QWidget>

class frmAbout : public QWidget
{
    Q_OBJECT
public:
    frmAbout();

    QLabel* lblVersion = nullptr;
    QWidget* Picture1 = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void Form_MouseMove();
    void closeWindow();

    bool m_centred = false;
};
