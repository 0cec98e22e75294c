#pragma once
// The object property dialog ("对象属性"): position and size in centimetres, caption, font,
// background colour and word wrap of one designer label, or the place, file and visibility of
// the picture. A free window beside the designer; "应  用" applies and closes, "关  闭" closes.
// It changes only the objects on the paper: the template file changes when the design is saved.
// It is filled again whenever the designer shows it for another object.
#include "printing/designer/TemplateFile.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace modPrint {
class DesignLabel;
}

class frmProperty : public QWidget
{
    Q_OBJECT
public:
    frmProperty();

    QLabel* Image1 = nullptr;  // the title strip, by which the window is dragged
    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtName = nullptr;
    QPushButton* cmdFont = nullptr;
    QLineEdit* txtX = nullptr;
    QLineEdit* txtY = nullptr;
    QLineEdit* txtHeight = nullptr;
    QLineEdit* txtWidth = nullptr;
    QLineEdit* txtPicPath = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QCheckBox* chkHidePic = nullptr;
    QCheckBox* chkSameFont = nullptr;
    QCheckBox* chkWordwrap = nullptr;
    QLabel* pColor[6] = {};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Fills the fields for an object of the designer ("lblField", "lblValue", "img").
    void loadFor(const QString& kind, int index);

    // The font the dialog will apply (fraction of the size kept).
    modPrint::TemplateFont ChosenFont;

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdFont_Click();
    void cmdBrowse_Click();
    void pColor_Click(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    modPrint::DesignLabel* target() const;
    void txtName_Change(const QString& text);
    void setGroupEnabled(const QString& tag, bool enabled);

    QString m_kind;
    int m_index = -1;
    bool m_filling = false;
    QPoint m_dragFrom;
};
