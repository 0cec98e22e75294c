#pragma once
// The account-setup window's fixture: the harness installation (the default user in the store and
// the data root), the window shown, and helpers to type a new user into it.
#include "support/AppFixture.h"
#include "support/Bytes.h"

#include "userset/frmUserSet.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTest>

class UserSetFixture : public AppFixture
{
protected:
    QString storePath() const { return home() + QStringLiteral("/system/QX200.swz"); }
    QByteArray storeBytes() const { return fileBytes(storePath()); }

    frmUserSet* openUserSet()
    {
        auto* w = new frmUserSet;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // Types the name and both passwords as the clerk does, then 添加用户.
    static void addUser(frmUserSet* w, const QString& name, const QString& password, const QString& confirm)
    {
        enter(w->txtName, name);
        enter(w->txtPassword, password);
        enter(w->txtConfirm, confirm);
        click(w->cmdAdd);
    }
    // Typed key by key; a text that keys do not carry (Chinese, a tab, an invisible character)
    // comes in as an input method or a paste puts it.
    static void enter(QLineEdit* field, const QString& text)
    {
        bool keys = true;
        for (const QChar c : text)
            keys = keys && c.unicode() >= 0x20 && c.unicode() < 0x7f;
        if (keys) {
            typeInto(field, text);
            return;
        }
        field->setFocus(Qt::OtherFocusReason);
        field->clear();
        field->insert(text);
    }
    static QStringList listed(frmUserSet* w)
    {
        QStringList names;
        for (int i = 0; i < w->lstUsers->count(); ++i)
            names << w->lstUsers->item(i)->text();
        return names;
    }
};
