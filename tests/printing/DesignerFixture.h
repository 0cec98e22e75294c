#pragma once
// The real main window with its database, and helpers that design a template through the field
// chooser and the designer as the clerk does, then print a record through it.
#include "support/MainWindowFixture.h"

#include "core/Windows.h"
#include "printing/designer/DesignerState.h"
#include "printing/designer/frmPrint.h"
#include "printing/designer/frmSelectObject.h"
#include "shell/frmMain.h"

#include "core/modGeneral.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QRadioButton>
#include <QToolBar>

class DesignerFixture : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        modPrint::ResetDesignerState();
        modGeneral::DrawingEnabled = true;
        clock.set(QDateTime(QDate(2004, 5, 7), QTime(9, 5, 3)));
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        modPrint::ResetDesignerState();
    }

    // Opens the field chooser from the main menu, picks the kind (0 incoming, 1 outgoing,
    // 2 drawings) and moves the entries at these rows of the full list across, in order.
    frmSelectObject* choose(int kind, const QList<int>& rows)
    {
        main->M_PrintTemplate_Design[0]->trigger();
        auto* chooser = Windows::find<frmSelectObject>(QStringLiteral("frmSelectObject"));
        EXPECT_NE(chooser, nullptr);
        if (!chooser)
            return nullptr;
        chooser->optSource[kind]->setChecked(true);
        chooser->optSource_Click(kind);
        int taken = 0;
        for (int row : rows) {
            QListWidgetItem* item = chooser->lstAllField->item(row - taken);
            chooser->lstAllField->setCurrentItem(item);
            chooser->cmdAdd_Click(2);
            ++taken;
        }
        return chooser;
    }
    // The row of a column in the chooser's full list for a kind.
    int rowOf(frmSelectObject* chooser, const QString& column)
    {
        for (int i = 0; i < chooser->lstAllField->count(); ++i)
            if (chooser->lstAllField->item(i)->data(frmSelectObject::kColumnRole).toString() == column)
                return i;
        ADD_FAILURE() << "no column " << column.toStdString();
        return -1;
    }
    // Designs a template with the given columns of a kind and returns the designer.
    frmPrint* design(int kind, const QStringList& columns)
    {
        main->M_PrintTemplate_Design[0]->trigger();
        auto* chooser = Windows::find<frmSelectObject>(QStringLiteral("frmSelectObject"));
        if (!chooser) {
            ADD_FAILURE() << "no chooser";
            return nullptr;
        }
        chooser->optSource[kind]->setChecked(true);
        chooser->optSource_Click(kind);
        for (const QString& c : columns) {
            chooser->lstAllField->setCurrentItem(chooser->lstAllField->item(rowOf(chooser, c)));
            chooser->cmdAdd_Click(2);
        }
        chooser->cmdOK_Click();
        QApplication::processEvents();
        return designer();
    }
    static frmPrint* designer() { return Windows::find<frmPrint>(QStringLiteral("frmPrint")); }
    QToolBar* toolbar() const { return main->Toolbar1; }

    QString templateFile(const QString& name) const { return userFolder() + QStringLiteral("/Template/") + name; }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Texts of the value labels on the paper.
    static QStringList valueTexts(frmPrint* w)
    {
        QStringList out;
        for (const modPrint::DesignLabel* l : w->picPaper->values)
            out << l->text();
        return out;
    }
};
