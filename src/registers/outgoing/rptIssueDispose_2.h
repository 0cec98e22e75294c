#pragma once
// The outgoing transfer sheet (文件传递): prints the rows of labelofoutfile, one sheet a page,
// read through rptEnvironment's OpenOutTable. Callers fill labelofoutfile and call Show()
// (or Windows::show("rptIssueDispose_2")); the window shows the preview with its Print command.
//
// Every cell that depends on the record (date, file name, documents sent, recipients with their
// copies and pages, signing-box caption) is filled per row, so a batch print of several rows
// gives each sheet its own record.
#include "registers/common/LabelReport.h"

class rptIssueDispose_2 : public LabelReport
{
    Q_OBJECT
public:
    rptIssueDispose_2();
    ~rptIssueDispose_2() override;

    // The sheet as data: sections, controls, and the per-row filling.
    static Report::Layout SheetLayout();
    // Fills the record-dependent cells of one detail band from its row.
    static void FillSheet(Report::Section& band, const Report::Row& row);
    // Opens a fresh sheet on what labelofoutfile holds now (an open one is closed first).
    static rptIssueDispose_2* Show();

    // "主送及抄送单位超过 3 个，打印初始化失败！" CR "部分信息将无法显示并打印！"
    static QString TooManyUnitsText();

protected:
    void Initialize() override;
    // This sheet reports any error but "no printer" with its number and description.
    void reportPrinterError(const Printer::Error& error) override;
};
