#pragma once
// The window of a report: a modeless preview of its pages with a Print command.
//
// A report layout is a subclass named as the layout (rptInceptDrawing_2 …) that gives its
// layout to the constructor, its rows through dataMember(), and overrides the events it handles:
//
//   class rptExample : public Report::PreviewWindow {
//   public:
//       rptExample() : PreviewWindow(makeLayout()) {}
//   protected:
//       Db::Recordset dataMember() override { return …rows of the label table…; }
//       void Initialize() override {
//           // read the first row, set named labels: layout().control("Label15")->caption = …;
//           // when there is no row: reportNoRows(); return;
//           setPrinterOrientation(QPageLayout::Portrait);
//       }
//   };
//
// The caller creates the window, calls load() (Initialize, then the pages from dataMember())
// and shows it. Registered with Windows (core/Windows.h) the factory does both:
//   Windows::Registrar r("rptExample", Windows::Kind::TopLevel,
//                        [] { auto* w = new rptExample; w->load(); return w; });
//
// Events, in order: Initialize (in load(), before the window is shown), Activate (each time the
// window becomes the active window: by default it is maximised), Deactivate (when another window
// of the program becomes active, not while a dialog of the Dialogs layer is open, so its own
// print dialog and message boxes leave it open: by default it closes) and QueryClose (when it
// closes). The Print command opens the print dialog (Dialogs::backend().printer()) on the system
// printer (Printer.h) and prints the pages. Printer errors: "no printer" (482) shows the no-printer
// message; any other is reported (reportPrinterError()) and the program goes on.
#include "platform/Printer.h"
#include "platform/report/Document.h"
#include "platform/report/Layout.h"

#include <QWidget>

#include <memory>

class QPushButton;
class QScrollArea;
class QWindow;

namespace Report {

// Messages of the report layouts.
QString noRowsText();        // "打印初始化错误，或未找到待打印记录！"
QString noPrinterText();     // the no-printer (482) message
QString printerErrorText();  // "异常错误，无法打印！"

class PreviewWindow : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewWindow(const Layout& layout, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // Creates the report: Initialize(), then the pages from the rows of dataMember().
    void load();

    // The layout as Initialize left it.
    Layout& layout() { return m_layout; }
    // The pages shown; nullptr before load().
    const Document* document() const { return m_document.get(); }

public Q_SLOTS:
    // The Print command (button cmdPrint).
    void cmdPrint_Click();

protected:
    // The rows to print, read when the pages are built (after Initialize).
    virtual Db::Recordset dataMember() = 0;
    virtual void Initialize() {}
    virtual void Activate();
    virtual void Deactivate();
    virtual void QueryClose() {}
    // Shows a printer error: 482 gives noPrinterText(), any other printerErrorText(); both with
    // the exclamation icon and the title "打印错误". The program goes on in either case.
    virtual void reportPrinterError(const Printer::Error& error);

    // For Initialize: the no-row message (information icon, title "打印").
    void reportNoRows();
    // For Initialize: sets the printer's orientation; a failure is reported through
    // reportPrinterError() and gives false.
    bool setPrinterOrientation(QPageLayout::Orientation orientation);

    void closeEvent(QCloseEvent* event) override;
    // Esc closes the preview, as it closes the program's dialogs.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void focusWindowChanged(QWindow* window);
    bool ownsWindow(QWindow* window) const;
    void showPages();

    Layout m_layout;
    std::unique_ptr<Document> m_document;
    QPushButton* cmdPrint = nullptr;
    QScrollArea* m_pagesArea = nullptr;
    bool m_wasActive = false;
    bool m_closing = false;
};

}  // namespace Report
