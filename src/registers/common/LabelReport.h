#pragma once
// LabelReport: a report layout window that prints the rows of one label table (labelofinfile,
// labelofoutfile, labelofdrawing), read through rptEnvironment's read-only connection. The
// connection is opened when the report is made and closed when the window closes.
//
// A layout derives from it, passes its layout and label table, and is made by make<T>(), which
// reads the label table once before the pages are built; its Initialize() and dataMember() take
// those rows through labelRows().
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

    // The window's factory: a report of type T on what its label table holds now, loaded. When the
    // table cannot be read (another program's lock, a failing disk) the clerk is told why, and no
    // window is made: a label is never shown with its fields empty, ready to print.
    template <typename T>
    static T* make()
    {
        auto* report = new T;
        if (!static_cast<LabelReport*>(report)->readLabelTable()) {
            delete report;
            return nullptr;
        }
        report->load();
        return report;
    }

    // Closes an open report of that name and opens a fresh one on what its label table holds now.
    template <typename T>
    static T* showFresh(const QString& name)
    {
        Windows::unload(name);
        return qobject_cast<T*>(Windows::show(name));
    }

protected:
    // The label table's rows as make() read them.
    std::optional<Db::Recordset> labelRows();
    Db::Recordset dataMember() override;
    void QueryClose() override;

private:
    // Reads the label table once; false after telling the clerk why it could not.
    bool readLabelTable();

    rptEnvironment m_environment;
    QString m_labelTable;
    std::optional<Db::Recordset> m_rows;
};
