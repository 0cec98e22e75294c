#pragma once
// What the incoming, outgoing and drawing registers differ in, so the shared class tree, number
// and linked-file code serves all three from one description.
#include <QString>

namespace modGeneral {

struct RegisterInfo {
    QString table;          // record table
    QString labelTable;     // label table (the record to print)
    QString numberColumn;   // column holding the record number
    QString windowCaption;  // caption of the register window

    // Class tree settings (empty for the drawing register, which has no class tree).
    QString typeSection;     // section of the type list and the type count
    QString classSection;    // section of the class lists
    QString typeKey;         // ChunkedValue: comma list of type names
    QString classKeyPrefix;  // class list of type t: this prefix followed by t
    QString countKey;        // number of types that have class lists
    QString noStylePrefix;   // [No-Style] prefix of type t, class c: this prefix, t, "-", c

    // Caption of the tree's frame.
    QString treeCaption;      // as designed, until records are counted
    QString countPrefixAll;   // when every year is read
    QString countPrefixYear;  // when only the current year is read
};

const RegisterInfo& IncomingRegister();
const RegisterInfo& OutgoingRegister();
const RegisterInfo& DrawingRegister();

}  // namespace modGeneral
