#pragma once
// The drawing issue notice (图纸处理标签): prints the rows of labelofdrawing, one notice a page,
// read through rptEnvironment's OpenDrawingTable. Callers fill labelofdrawing and call Show()
// (or Windows::show("rptInceptDrawing_2")); the window shows the preview with its Print command.
#include "registers/common/LabelReport.h"

class rptInceptDrawing_2 : public LabelReport
{
    Q_OBJECT
public:
    rptInceptDrawing_2();
    ~rptInceptDrawing_2() override;

    // The notice as data: sections, controls, and the receive date computed per row.
    static Report::Layout NoticeLayout();
    // Opens a fresh notice on what labelofdrawing holds now (an open one is closed first).
    static rptInceptDrawing_2* Show();

    // The receive-date cell Label15: the date of indate as "yyyy-mm-dd"; empty when it is
    // empty or not a date.
    static QString ReceiveDateText(const QString& indate);

protected:
    void Initialize() override;
};
