#pragma once
// The read-only data source of the report layouts: its own connection to the user's
// file.dat (opened by absolute path, for reading only) and one command per label table.
// It exists while a report layout is open.
#include "platform/Database.h"

#include <optional>

class rptEnvironment
{
public:
    // Opens the connection Connect2mdb on UserFolder's file.dat; false when it cannot be opened.
    bool open(Db::Error* error = nullptr);
    void close();
    bool isOpen() const;
    ~rptEnvironment();

    // The label tables, whole, in stored order.
    std::optional<Db::Recordset> OpneInTabel(Db::Error* error = nullptr) const;
    std::optional<Db::Recordset> OpenOutTable(Db::Error* error = nullptr) const;
    std::optional<Db::Recordset> OpenDrawingTable(Db::Error* error = nullptr) const;
    std::optional<Db::Recordset> table(const QString& labelTable, Db::Error* error = nullptr) const;

    static const QString ConnectionName;
};
