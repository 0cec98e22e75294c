#pragma once
// LabelReport: a report layout window that prints the rows of one label table (labelofinfile,
// labelofoutfile, labelofdrawing), read through rptEnvironment's read-only connection. The
// connection is opened on first use and closed when the window closes.
//
// A layout derives from it, passes its layout and label table, and reads its rows in its
// Initialize() through labelRows(); dataMember() gives the same rows to the pages.
#include "core/Windows.h"
#include "core/rptEnvironment.h"
#include "platform/report/PreviewWindow.h"

#include <optional>

class LabelReport : public Report::PreviewWindow
{
    Q_OBJECT
public:
    LabelReport(const Report::Layout& layout, const QString& labelTable, QWidget* parent = nullptr);
    ~LabelReport() override;

    // Closes an open report of that name and opens a fresh one on what its label table holds now.
    template <typename T>
    static T* showFresh(const QString& name)
    {
        Windows::unload(name);
        return qobject_cast<T*>(Windows::show(name));
    }

protected:
    // The label table's rows; nullopt when the database cannot be read.
    std::optional<Db::Recordset> labelRows();
    Db::Recordset dataMember() override;
    void QueryClose() override;

private:
    rptEnvironment m_environment;
    QString m_labelTable;
};
