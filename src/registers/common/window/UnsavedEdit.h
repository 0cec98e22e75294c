#pragma once
// The record on screen as far as it is not stored yet: the question every route asks before it
// drops the clerk's typing (closing the window, a new record, another record shown, another
// register window opened), and the linked-file copies made for it, which go when it is dropped.
#include "registers/common/LinkedFiles.h"

#include <QList>
#include <QPair>
#include <QString>

class QWidget;

class UnsavedEdit
{
public:
    // Asks whether the typing of the new (or, modifying, the modified) record in the window
    // named caption may be dropped; consequence names what drops it ("关闭窗口", "新增记录").
    static bool askDrop(QWidget* parent, const QString& caption, bool modifying, const QString& consequence);
    // The same warning as a paragraph of another question (the tree leaf's "要调入…").
    static QString dropNote(const QString& caption, bool modifying, const QString& consequence);

    // Notes the links just added; those that are copies in the record's own folder (named
    // after number) belong to no stored record until a save.
    void copiesMade(const QList<modGeneral::LinkItem>& links, const QString& number);
    // The record was stored: its copies are its own now.
    void stored() { m_copies.clear(); }
    // The record was dropped: the copies made for it are deleted, with their folder when it is
    // left empty, so a later record of the same number can copy files of the same names.
    void dropCopies();

private:
    QList<QPair<modGeneral::LinkItem, QString>> m_copies;
};
