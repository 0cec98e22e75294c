#pragma once
// The transfer sheet (文件传递, "Documents Transfer") of the incoming register: prints the rows
// of labelofinfile, read through rptEnvironment's OpneInTabel, one sheet a row. The print
// command of frmInfile fills labelofinfile and calls Show().
#include "registers/common/LabelReport.h"

class rptInceptDispose_2 : public LabelReport
{
    Q_OBJECT
public:
    rptInceptDispose_2();
    ~rptInceptDispose_2() override;

    // The sheet as data, with the receive date (label14) computed per row.
    static Report::Layout SheetLayout();
    static rptInceptDispose_2* Show();

    // "yyyy-mm-dd hh:mm" when the stored date carries a time of day, else "yyyy-mm-dd".
    static QString ReceiveDateText(const QString& stored);

protected:
    void Initialize() override;
};
