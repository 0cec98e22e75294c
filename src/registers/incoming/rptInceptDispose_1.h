#pragma once
// The handling label (收文处理标签) of the incoming register: prints the rows of labelofinfile,
// read through rptEnvironment's OpneInTabel, one label a row. The print command of frmInfile
// fills labelofinfile and calls Show(); the preview window prints with its Print command.
#include "registers/common/LabelReport.h"

class rptInceptDispose_1 : public LabelReport
{
    Q_OBJECT
public:
    rptInceptDispose_1();
    ~rptInceptDispose_1() override;

    // The label as data, with its run-time cells computed per row: label13 and label14 the
    // receive and issue dates, label15 the archive index, label12 the receive date in words.
    static Report::Layout LabelLayout();
    // Opens a fresh label on what labelofinfile holds now (an open one is closed first).
    static rptInceptDispose_1* Show();

    // "yyyy-mm-dd" of a stored date; empty when it is empty or not a date.
    static QString DateText(const QString& stored);
    // 2004-08-28 → 2004年08月28日; empty for an empty date.
    static QString DateInWords(const QString& dateText);

protected:
    void Initialize() override;
    void Activate() override {}
    Db::Recordset dataMember() override;
};
