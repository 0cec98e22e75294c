/*
 * Gives the tools tests two helpers on top of the main-window fixture. listed() reads main->lvw1's
 * rows as "column 0|column 1". openRegister() registers a builder for frmInfile with standIns,
 * opens the window through Windows::show and keeps pointers to its two fields.
 */
#include "support/ToolsFixture.h"

#include "core/Windows.h"
#include "core/modGeneral.h"
#include "registers/common/window/RecordControls.h"
#include "shell/frmMain.h"

#include <QTreeWidget>
#include <QVBoxLayout>

QStringList ToolsFixture::listed() const
{
    QStringList rows;
    for (int i = 0; i < main->lvw1->topLevelItemCount(); ++i)
        rows << main->lvw1->topLevelItem(i)->text(0) + u'|' + main->lvw1->topLevelItem(i)->text(1);
    return rows;
}

QWidget* ToolsFixture::openRegister()
{
    standIns.add(QStringLiteral("frmInfile"), Windows::Kind::Child, [](QWidget* w) {
        auto* layout = new QVBoxLayout(w);
        for (const char* name : {"txtInput_1", "txtInput_2"}) {
            auto* edit = new QLineEdit(QStringLiteral("abcdef"), w);
            edit->setObjectName(QLatin1String(name));
            layout->addWidget(edit);
        }
        RecordControls::setLocked(w->findChild<QLineEdit*>(QStringLiteral("txtInput_2")), true);
    });
    QWidget* window = Windows::show(QStringLiteral("frmInfile"));
    field = window->findChild<QLineEdit*>(QStringLiteral("txtInput_1"));
    lockedField = window->findChild<QLineEdit*>(QStringLiteral("txtInput_2"));
    field->setFocus();
    // This is set by hand because the clip tests read 0 as meaning that no register field has had
    // the focus yet.
    modGeneral::FocusedFieldIndex = 1;
    return window;
}
