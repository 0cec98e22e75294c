/*
 * Builds the modeless report preview: a top bar with the Print button above a scroll area that
 * holds one fixed-size page widget per document page. load() runs the subclass's Initialize,
 * builds the Document from the layout and the rows of dataMember(), then fills the scroll area.
 * Printing goes from dialogPrinter through the print dialog to Document::print, and any failure
 * ends in reportPrinterError. The window follows the application's focus-window changes, and its
 * shared flags m_wasActive and m_closing decide when it calls Activate or Deactivate.
 */
#include "platform/report/PreviewWindow.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

namespace Report {
namespace {

// Pages are painted at 96 dots per inch, so one point (1/72 inch) becomes 96/72 = 4/3 pixels.
constexpr double kScreenDpi = 96.0;

// One page of the document, painted at screen resolution when it comes into view.
class PageView : public QWidget
{
public:
    PageView(const Document* document, int page, QWidget* parent) : QWidget(parent), m_document(document), m_page(page)
    {
        // The widget is sized to the full sheet at screen resolution, so the scroll area stacks
        // the pages at their paper size.
        setFixedSize(document->pageLayout().fullRectPixels(static_cast<int>(kScreenDpi)).size());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const QRectF printable = m_document->pageLayout().paintRect(QPageLayout::Point);
        // The widget covers the whole sheet, so the origin is moved to the printable area's
        // corner: a corner at (36, 36) points lands at (48, 48) pixels.
        p.translate(printable.topLeft() * kScreenDpi / 72.0);
        m_document->paintPage(p, m_page, kScreenDpi);
    }

private:
    const Document* m_document;
    int m_page;
};

}  // namespace

QString noRowsText()
{
    return QStringLiteral("打印初始化错误，或未找到待打印记录！");
}

QString noPrinterText()
{
    return QStringLiteral("无法打印：\r系统中未发现活动的打印设备，请确定已安装打印机，或指定打印机已被开启！");
}

QString printerErrorText()
{
    return QStringLiteral("异常错误，无法打印！");
}

PreviewWindow::PreviewWindow(const Layout& layout, QWidget* parent) : QWidget(parent), m_layout(layout)
{
    // Closing the window destroys it, together with the document and the page widgets.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 4);
    cmdPrint = new QPushButton(QStringLiteral("打印"), this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    bar->addWidget(cmdPrint);
    bar->addStretch(1);
    column->addLayout(bar);
    m_pagesArea = new QScrollArea(this);
    m_pagesArea->setObjectName(QStringLiteral("pages"));
    m_pagesArea->setAlignment(Qt::AlignHCenter);
    m_pagesArea->setBackgroundRole(QPalette::Dark);
    column->addWidget(m_pagesArea, 1);
    connect(cmdPrint, &QPushButton::clicked, this, &PreviewWindow::cmdPrint_Click);
    // The slot hears about focus changes in every window of the program, not only this one, so it
    // can tell its own dialogs from other windows.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &PreviewWindow::focusWindowChanged);
    resize(900, 700);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::load()
{
    Initialize();
    // The document is built only after Initialize, so the label captions and orientation that
    // Initialize sets appear on the pages.
    m_document = std::make_unique<Document>(m_layout, dataMember());
    showPages();
}

void PreviewWindow::showPages()
{
    auto* pages = new QWidget;
    auto* column = new QVBoxLayout(pages);
    column->setSpacing(12);
    column->setContentsMargins(12, 12, 12, 12);
    for (int i = 0; i < m_document->pageCount(); ++i)
        column->addWidget(new PageView(m_document.get(), i, pages), 0, Qt::AlignHCenter);
    // The scroll area takes ownership of the new column of pages and destroys any column it held
    // before.
    m_pagesArea->setWidget(pages);
}

void PreviewWindow::cmdPrint_Click()
{
    // Before load() there is no document, so the button does nothing.
    if (!m_document)
        return;
    Printer::Error error;
    std::unique_ptr<QPrinter> printer = Printer::dialogPrinter(windowTitle(), &error);
    if (!printer) {
        reportPrinterError(error);
        return;
    }
    // A cancelled dialog ends the command quietly, with no message.
    if (!Dialogs::backend().printer(this, printer.get()))
        return;
    if (!m_document->print(*printer, &error))
        reportPrinterError(error);
}

void PreviewWindow::Activate()
{
    setWindowState(windowState() | Qt::WindowMaximized);
}

void PreviewWindow::Deactivate()
{
    close();
}

void PreviewWindow::reportPrinterError(const Printer::Error& error)
{
    Dialogs::msgBox(error.number == Printer::kNoPrinter ? noPrinterText() : printerErrorText(),
                    Dialogs::Style::Exclamation, QStringLiteral("打印错误"), this);
}

void PreviewWindow::reportNoRows()
{
    Dialogs::msgBox(noRowsText(), Dialogs::Style::Information, QStringLiteral("打印"), this);
}

bool PreviewWindow::setPrinterOrientation(QPageLayout::Orientation orientation)
{
    Printer::Error error;
    if (Printer::setOrientation(orientation, &error))
        return true;
    reportPrinterError(error);
    return false;
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    // The flag is set before QueryClose so that focus changes during closing no longer call
    // Activate or Deactivate. Deactivate itself calls close(). QueryClose cannot stop the close,
    // because the event is always accepted.
    m_closing = true;
    QueryClose();
    event->accept();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Esc closes the window; Esc with any modifier goes on to the default handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Finds the top-level widget whose native window is the one given, then walks its parent chain;
// the window belongs to this preview only when the preview is on that chain. When no top-level
// widget matches, the result is false.
bool PreviewWindow::ownsWindow(QWindow* window) const
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() != window)
            continue;
        for (const QWidget* p = w; p; p = p->parentWidget())
            if (p == this)
                return true;
        return false;
    }
    return false;
}

void PreviewWindow::focusWindowChanged(QWindow* window)
{
    if (m_closing || !window)
        return;  // another program took the focus: no window of ours became active
    // The preview's own window becoming active marks it as having been active and runs Activate
    // every time.
    if (window == windowHandle()) {
        m_wasActive = true;
        Activate();
        return;
    }
    // Its own print dialog, message boxes and popups take the activation for a while only.
    if (!m_wasActive || Dialogs::isDialogOpen() || ownsWindow(window))
        return;
    Deactivate();
}

}  // namespace Report
