#pragma once
// The settings window on the real main window: kd.ini written as given bytes, the window opened
// as the first run opens it (or through the password), and readers for what it stored.
#include "support/MainWindowFixture.h"

#include "config/frmOptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTreeWidgetItem;
class frmRepair;

class OptionsFixture : public MainWindowFixture
{
protected:
    void SetUp() override;

    // Replaces kd.ini with text (lines joined by CR LF, GBK).
    void writeIni(const QString& text);
    QByteArray iniBytes() const;
    // The same text as writeIni would write it.
    static QByteArray gbk(const QString& text);

    frmOptions* open(int page = -1);
    frmOptions* window() const;
    // Unloads the window and deletes it.
    static void closeWindow();
    // Opens 配置文件修复 through its password box, typing the special password "secret" the
    // test has given the user; null when it does not open.
    frmRepair* openRepair();
    // Selects the class-tree node keyed key (as a left click does).
    QTreeWidgetItem* select(const QString& key);
    // Presses one of the class page's hidden buttons through the main window's M_Option item.
    void menu(const char* button);
    // Adds a node named text through button, with the node keyed key selected: a new type
    // beside it (cmdAddCurrGradeNode) or a new class under it (cmdAddNextGradeNode).
    void addNode(const QString& key, const char* button, const QString& text);
    // Texts of the class tree under key, in order.
    QStringList childTexts(const QString& key);
    QString userSN() const;
    // The first column of the rows that sql reads from the user's database, as texts.
    static QStringList column(const QString& sql);

    // A settings file with two incoming types, one outgoing type, drawing lists and every
    // key the window reads.
    static QString knownIni();
};
