/*
 * The print template designer window and its module entry points. The constructor builds the
 * menus, two toolbars and the canvas with its paper, and wires hidden command buttons to the
 * _Click handlers. SwitchDesignMode shows the design toolbar or the print toolbar according to the
 * global DesignMode. In design mode, startDesign lays out the chosen fields as caption and value
 * labels, and saveDesign writes them out. In print mode, cmdLoad_Click fills the paper from the
 * saved template, and the print commands print the paper's sheet. PrintWithTemplate, hooked into
 * RecordPrinting, switches an open designer to print mode. It can keep an unsaved design in
 * m_aside, which comes back when the print is left. Activation inside the MDI area hides the main
 * toolbar and takes over status panels 2 and 3; deactivation and closing give them back.
 */
#include "printing/designer/frmPrint.h"

#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/report/PreviewWindow.h"
#include "printing/designer/DesignerKeys.h"
#include "printing/designer/DesignerState.h"
#include "printing/designer/DrawingTools.h"
#include "printing/designer/TemplateFile.h"
#include "printing/designer/TemplateFilling.h"
#include "printing/designer/frmProperty.h"
#include "registers/common/window/RecordPrinting.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

using namespace modPrint;

namespace {

const Windows::Registrar printRegistrar(QStringLiteral("frmPrint"), Windows::Kind::Child, [] { return new frmPrint; });

// The register windows' designed-template print style prints through here.
const bool hooked = [] {
    // The lambda runs during static initialisation of this file; the bool exists only to force
    // that single assignment.
    RecordPrinting::PrintWithTemplate = &modPrint::PrintWithTemplate;
    return true;
}();

QString savedText()
{
    // The message is padded with five blanks.
    return QStringLiteral("设定的打印模板已被保存。") + modGeneral::Blanks(5);
}

// The close label of a toolbar: blue under the mouse, a click leaves the designer.
class CloseLabel : public QLabel
{
public:
    // The index goes into the object name, giving Label1(0) on the design toolbar and Label1(1) on
    // the print toolbar.
    CloseLabel(QWidget* parent, int index, std::function<void()> onClick) : QLabel(QStringLiteral("关 闭"), parent), m_click(std::move(onClick))
    {
        setObjectName(QStringLiteral("Label1(%1)").arg(index));
        setFrameShape(QFrame::Box);
        setMargin(3);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("color: black;"));
    }

protected:
    void enterEvent(QEnterEvent*) override { setStyleSheet(QStringLiteral("color: rgb(0,0,255);")); }
    void leaveEvent(QEvent*) override { setStyleSheet(QStringLiteral("color: black;")); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Only a left-button release runs the callback, and only when one was given.
        if (e->button() == Qt::LeftButton && m_click)
            m_click();
    }

private:
    std::function<void()> m_click;
};

// The drawing tools' buttons show what they draw; the others take the style's icons.
QIcon toolIcon(int button, const QIcon& fallback)
{
    // Only the drawing tools (6, 7, 9, 10 and 12) get a painted 24×24 icon. For example, button 2
    // returns the style icon unchanged. The default case below can therefore only be 12.
    if (button != 6 && button != 7 && button != 9 && button != 10 && button != 12)
        return fallback;
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    switch (button) {
    case 6:  // a text box
        p.drawRect(3, 5, 18, 14);
        p.setFont(QFont(QString(), 8, QFont::Bold));
        p.drawText(QRect(3, 5, 18, 14), Qt::AlignCenter, QStringLiteral("A"));
        break;
    case 7:  // a picture
        p.drawRect(3, 5, 18, 14);
        p.setBrush(QColor(0, 128, 0));
        p.drawPolygon(QPolygon({QPoint(5, 17), QPoint(11, 9), QPoint(19, 17)}));
        break;
    case 9:  // a line
        p.drawLine(4, 20, 20, 4);
        break;
    case 10:  // a box
        p.drawRect(4, 6, 16, 12);
        break;
    default:  // the eraser
        p.setBrush(QColor(255, 160, 160));
        p.drawPolygon(QPolygon({QPoint(4, 16), QPoint(12, 6), QPoint(20, 12), QPoint(12, 20)}));
        break;
    }
    return QIcon(pm);
}

// Each button is never shown; its clicked signal exists only to run a _Click handler.
QPushButton* hiddenButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->hide();
    return b;
}

}  // namespace

namespace modPrint {

void UnloadWindow(QWidget* window, const QString& name)
{
    // Only the instance registered under the name is unloaded through the registry; any other
    // instance just closes.
    if (Windows::find(name) == window)
        Windows::unload(name);
    else
        window->close();
}

void ShowMainToolbar(bool visible)
{
    // Without a main window there is no toolbar to show or hide.
    if (!modGeneral::MainWindow)
        return;
    if (auto* bar = modGeneral::MainWindow->findChild<QToolBar*>(QStringLiteral("Toolbar1")))
        bar->setVisible(visible);
}

void PrintWithTemplate(int kind)
{
    // A design with nothing unsaved has nothing to lose: only changes not saved yet are asked about.
    auto* open = Windows::find<frmPrint>(QStringLiteral("frmPrint"));
    // The question comes only when the designer is open, in design mode, and holds changes.
    if (open && DesignMode && open->picPaper->isModified()) {
        switch (Dialogs::msgBox(QStringLiteral("打印模板正在设计中，打印前是否保存当前设计？"),
                                Dialogs::Style::QuestionYesNoCancel, QStringLiteral("保存"), open)) {
        case Dialogs::Answer::Yes:
            // When the save fails, cmdSave_Click has already said why, and the print is dropped.
            if (!open->cmdSave_Click())
                return;
            break;
        case Dialogs::Answer::No:
            // The design is snapshotted in m_aside and comes back when the print is left.
            open->setDesignAside();
            break;
        // Cancel, or any other answer, means no print.
        default:
            return;
        }
    }
    TemplateKind names;
    // When printKind does not know the kind, the template globals keep their previous names and
    // the print goes on with them.
    if (printKind(kind, &names)) {
        TemplateSection = names.section;
        TemplatePrefix = names.prefix;
        TemplateFile = names.file;
    }
    DesignMode = false;
    // Fields chosen for a design never become labels of a printed page.
    FieldsPending = false;
    SelectedFields.clear();
    // A designer built by this show ran Form_Load with DesignMode already false. Either way,
    // cmdLoad_Click fills the paper from the template.
    auto* w = qobject_cast<frmPrint*>(Windows::show(QStringLiteral("frmPrint")));
    if (w)
        w->cmdLoad_Click();
}

}  // namespace modPrint

frmPrint::frmPrint()
{
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("打印模板设计"));
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(grey);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildMenus();
    new DesignerKeys(this);
    column->setMenuBar(menuBar);
    buildToolbars();
    column->addWidget(tbDesigning);
    column->addWidget(tbPrinting);
    canvas = new DesignCanvas(this);
    // picPaper is the canvas's own paper, kept as a shortcut.
    picPaper = canvas->picPaper;
    column->addWidget(canvas, 1);
    connect(picPaper, &DesignPaper::propertyRequested, this, &frmPrint::objectProperty);

    cmdLabel = hiddenButton(this, QStringLiteral("cmdLabel"), QStringLiteral("签"));
    cmdPic = hiddenButton(this, QStringLiteral("cmdPic"), QStringLiteral("图"));
    cmdLine = hiddenButton(this, QStringLiteral("cmdLine"), QStringLiteral("线"));
    cmdRect = hiddenButton(this, QStringLiteral("cmdRect"), QStringLiteral("框"));
    cmdErase = hiddenButton(this, QStringLiteral("cmdErase"), QStringLiteral("擦"));
    cmdLoad = hiddenButton(this, QStringLiteral("cmdLoad"), QStringLiteral("载"));
    cmdSave = hiddenButton(this, QStringLiteral("cmdSave"), QStringLiteral("存"));
    cmdPrint = hiddenButton(this, QStringLiteral("cmdPrint"), QStringLiteral("印"));
    connect(cmdLabel, &QPushButton::clicked, this, &frmPrint::cmdLabel_Click);
    connect(cmdPic, &QPushButton::clicked, this, &frmPrint::cmdPic_Click);
    connect(cmdLine, &QPushButton::clicked, this, &frmPrint::cmdLine_Click);
    connect(cmdRect, &QPushButton::clicked, this, &frmPrint::cmdRect_Click);
    connect(cmdErase, &QPushButton::clicked, this, &frmPrint::cmdErase_Click);
    connect(cmdLoad, &QPushButton::clicked, this, &frmPrint::cmdLoad_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmPrint::cmdSave_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmPrint::cmdPrint_Click);

    // Form_Load runs last because it uses cobViewSize, the toolbars and the menus built above.
    Form_Load();
}

frmPrint::~frmPrint() = default;

void frmPrint::buildMenus()
{
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    const auto item = [this](QMenu* menu, QAction** out, const char* name, const QString& caption,
                             const QKeySequence& key = {}) {
        *out = menu->addAction(caption);
        (*out)->setObjectName(QLatin1String(name));
        (*out)->setShortcut(key);
        // The keys are the designer's while it is the active window, wherever the focus sits in
        // the main window (DesignerKeys), so they run the designer's commands even where the
        // main window shows the same keys.
        (*out)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Adding the action to the window itself makes the window and its children the shortcut's
        // scope.
        addAction(*out);
    };
    M_Template = menuBar->addMenu(QStringLiteral("模板"));
    M_Template->setObjectName(QStringLiteral("M_Template"));
    item(M_Template, &M_Temp_New, "M_Temp_New", QStringLiteral("新建模板"), QKeySequence(QStringLiteral("Ctrl+N")));
    item(M_Template, &M_Temp_Open, "M_Temp_Open", QStringLiteral("打开模板文件"), QKeySequence(QStringLiteral("Ctrl+O")));
    // Opening a template file is never enabled here; the design toolbar's button 3 is greyed the
    // same way.
    M_Temp_Open->setEnabled(false);
    M_Template->addSeparator();
    item(M_Template, &M_Temp_Save, "M_Temp_Save", QStringLiteral("保存模板"), QKeySequence(QStringLiteral("Ctrl+S")));
    M_Template->addSeparator();
    item(M_Template, &M_Temp_Exit, "M_Temp_Exit", QStringLiteral("退出"), QKeySequence(QStringLiteral("Ctrl+Q")));
    M_Print = menuBar->addMenu(QStringLiteral("打印"));
    M_Print->setObjectName(QStringLiteral("M_Print"));
    item(M_Print, &M_Print_Print, "M_Print_Print", QStringLiteral("打印       "), QKeySequence(QStringLiteral("Ctrl+P")));
    M_Print->addSeparator();
    item(M_Print, &M_Print_Exit, "M_Print_Exit", QStringLiteral("退出      "), QKeySequence(QStringLiteral("Ctrl+E")));
    M_Help = menuBar->addMenu(QStringLiteral("帮助"));
    M_Help->setObjectName(QStringLiteral("M_Help"));
    item(M_Help, &M_Help_Topic, "M_Help_Topic", QStringLiteral("帮助主题"));
    M_Help->addSeparator();
    item(M_Help, &M_Help_About, "M_Help_About", QStringLiteral("关于 打印设计器"));
    // The property menu is not in the menu bar; objectProperty pops it up at the cursor.
    M_Property = new QMenu(QStringLiteral("属性"), this);
    M_Property->setObjectName(QStringLiteral("M_Property"));
    M_Prop = M_Property->addAction(QStringLiteral("属性"));
    M_Prop->setObjectName(QStringLiteral("M_Prop"));

    // The menu items do what their toolbar buttons do.
    connect(M_Temp_New, &QAction::triggered, this, [this] { tbDesigning_ButtonClick(2); });
    connect(M_Temp_Save, &QAction::triggered, this, [this] { tbDesigning_ButtonClick(4); });
    connect(M_Print_Print, &QAction::triggered, this, [this] { tbPrinting_ButtonClick(2); });
    connect(M_Temp_Exit, &QAction::triggered, this, &frmPrint::M_Temp_Exit_Click);
    connect(M_Print_Exit, &QAction::triggered, this, &frmPrint::M_Print_Exit_Click);
    connect(M_Help_About, &QAction::triggered, this, &frmPrint::M_Help_About_Click);
    connect(M_Help_Topic, &QAction::triggered, this, &frmPrint::M_Help_Topic_Click);
    connect(M_Prop, &QAction::triggered, this, &frmPrint::M_Prop_Click);
}

void frmPrint::buildToolbars()
{
    struct Button {
        int index;
        const char* tip;
        QStyle::StandardPixmap icon;
    };
    tbDesigning = new QToolBar(this);
    tbDesigning->setObjectName(QStringLiteral("tbDesigning"));
    const Button design[] = {
        {2, "新建模板", QStyle::SP_FileIcon},          {3, "打开模板", QStyle::SP_DirOpenIcon},
        {4, "保存为模板", QStyle::SP_DialogSaveButton}, {6, "插入文本框", QStyle::SP_FileDialogDetailedView},
        {7, "插入图片", QStyle::SP_DesktopIcon},       {9, "直线", QStyle::SP_ArrowRight},
        {10, "方框", QStyle::SP_TitleBarNormalButton}, {12, "橡皮", QStyle::SP_DialogDiscardButton},
    };
    // The indices in design (2, 3, 4, 6, 7, 9, 10, 12) become buttons; 1, 5, 8, 11 and 13 become
    // separators. Every entry is named tbDesigningButtonN, so designButton(N) finds separators
    // too.
    for (int index = 1; index <= 13; ++index) {
        QAction* a = nullptr;
        for (const Button& b : design)
            if (b.index == index) {
                a = tbDesigning->addAction(toolIcon(index, style()->standardIcon(b.icon)), QString());
                a->setToolTip(QString::fromUtf8(b.tip));
                // The index is captured by value, so each action passes its own number.
                connect(a, &QAction::triggered, this, [this, index] { tbDesigning_ButtonClick(index); });
            }
        if (!a)
            a = tbDesigning->addSeparator();
        a->setObjectName(QStringLiteral("tbDesigningButton") + QString::number(index));
    }
    // Opening a template goes through the field chooser; the button stays greyed like its menu item.
    designButton(3)->setEnabled(false);
    auto* spacer = new QWidget(tbDesigning);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tbDesigning->addWidget(spacer);
    // Both toolbars' close labels leave the designer the same way.
    Label1[0] = new CloseLabel(tbDesigning, 0, [this] { leaveDesigner(); });
    tbDesigning->addWidget(Label1[0]);

    tbPrinting = new QToolBar(this);
    tbPrinting->setObjectName(QStringLiteral("tbPrinting"));
    // A leading separator takes the name tbPrintingButton1, so the print action is button 2, which
    // is the number tbPrinting_ButtonClick acts on.
    tbPrinting->addSeparator()->setObjectName(QStringLiteral("tbPrintingButton1"));
    QAction* print = tbPrinting->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("打印"));
    print->setObjectName(QStringLiteral("tbPrintingButton2"));
    print->setToolTip(QStringLiteral("打印"));
    connect(print, &QAction::triggered, this, [this] { tbPrinting_ButtonClick(2); });
    cobViewSize = new QComboBox(tbPrinting);
    cobViewSize->setObjectName(QStringLiteral("cobViewSize"));
    // The view-size box stays disabled; its choices are filled in Form_Load.
    cobViewSize->setEnabled(false);
    tbPrinting->addWidget(cobViewSize);
    auto* spacer2 = new QWidget(tbPrinting);
    spacer2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tbPrinting->addWidget(spacer2);
    Label1[1] = new CloseLabel(tbPrinting, 1, [this] { leaveDesigner(); });
    tbPrinting->addWidget(Label1[1]);
}

QAction* frmPrint::designButton(int index) const
{
    // Finds the toolbar entry by its object name; an index that was never built gives nullptr.
    return tbDesigning->findChild<QAction*>(QStringLiteral("tbDesigningButton") + QString::number(index));
}

QAction* frmPrint::printButton(int index) const
{
    return tbPrinting->findChild<QAction*>(QStringLiteral("tbPrintingButton") + QString::number(index));
}

// ---- load, activation, leaving ----

void frmPrint::Form_Load()
{
    // An empty name leaves the paper without a tool in hand.
    picPaper->tools.chooseTool(QString());
    cobViewSize->addItems({QStringLiteral("100%"), QStringLiteral("75%"), QStringLiteral("50%"), QStringLiteral("25%"),
                           QStringLiteral("10%")});
    // A new design is laid out only in design mode with fields waiting from the chooser; otherwise
    // the paper stays as it is.
    if (DesignMode && FieldsPending)
        startDesign();
    SwitchDesignMode();
}

void frmPrint::startDesign()
{
    // A design set aside for a print is replaced too (the chooser asked before).
    m_aside.reset();
    Windows::unload(QStringLiteral("frmProperty"));
    picPaper->clearAll();
    picPaper->newLabelCount = 0;
    TemplateLabel caption, value;
    // 567 twips is about one centimetre, so the first caption starts near 3.17 cm from the left
    // and 2.54 cm from the top: 1807.39 and 1590.18 twips. The value starts 150 twips right of the
    // caption's 1170-twip width.
    caption.twips = QRectF(3.17 * 567 + 10, 2.54 * 567 + 150, 1170, 210);
    value.twips = QRectF(caption.twips.left() + caption.twips.width() + 150, caption.twips.top(), 1860, 210);
    caption.font = picPaper->captionPattern;
    value.font = picPaper->valuePattern;
    for (const SelectedField& f : SelectedFields) {
        // Each label moves down before it is added, so the first pair already sits one step of 210
        // + 150 = 360 twips lower; for the caption that is a top of 1950.18.
        caption.twips.moveTop(caption.twips.top() + caption.twips.height() + 150);
        value.twips.moveTop(value.twips.top() + value.twips.height() + 150);
        // The caption shows the field's name with a colon. The value label shows the same name as
        // a placeholder, while the column goes to addValue separately.
        caption.text = f.caption + QStringLiteral("：");
        value.text = f.caption;
        picPaper->addCaption(caption);
        picPaper->addValue(value, f.column);
    }
    // Clearing the chosen fields keeps a later load from laying them out twice.
    SelectedFields.clear();
    FieldsPending = false;
    SelectedObjectKind.clear();
    // An index of -1 means no object is selected for the property dialog.
    SelectedObjectIndex = -1;
    // The fields laid out are a design not saved yet.
    picPaper->setModified(true);
}

bool frmPrint::event(QEvent* e)
{
    // The window is placed into a subwindow after it is built, so the hook runs when the parent
    // changes.
    if (e->type() == QEvent::ParentChange)
        hookSubWindow();
    return QWidget::event(e);
}

void frmPrint::hookSubWindow()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Re-parenting into the same subwindow must not connect the activation handler a second time.
    if (!sub || sub == m_sub)
        return;
    m_sub = sub;
    sub->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    if (QMdiArea* area = sub->mdiArea())
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
            if (!m_sub)
                return;
            if (w == m_sub) {
                if (!m_active)
                    Form_Activate();
            } else if (w && m_active) {
                Form_Deactivate();
            }
        });
}

void frmPrint::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Activates at show time when the window is not in an MDI area, when it is the area's active
    // subwindow, or when the area has no active subwindow.
    if (!m_active && (!m_sub || !m_sub->mdiArea() || m_sub->mdiArea()->activeSubWindow() == m_sub ||
                      !m_sub->mdiArea()->activeSubWindow()))
        Form_Activate();
}

void frmPrint::Form_Activate()
{
    m_active = true;
    // The designer fills the MDI area each time it becomes active.
    if (m_sub)
        m_sub->showMaximized();
    ShowMainToolbar(false);
    showOwnStatusTexts();
    SwitchDesignMode();
    canvas->layOut();
    // The designer's keys work from the start, before the first click on the paper.
    if (!isAncestorOf(QApplication::focusWidget()))
        picPaper->setFocus(Qt::ActiveWindowFocusReason);
}

void frmPrint::Form_Deactivate()
{
    // The main toolbar comes back whenever another window is the active one.
    m_active = false;
    ShowMainToolbar(true);
    clearOwnStatusTexts();
}

void frmPrint::clearOwnStatusTexts()
{
    // The mouse position in panel 2 and the tool in panel 3 belong to this window; a text that
    // the window now active has put in panel 2 stays.
    if (DrawingTools::isPositionText(modGeneral::GetStatusText(2)))
        modGeneral::SetStatusText(2, QString());
    modGeneral::SetStatusText(3, QString());
}

void frmPrint::showOwnStatusTexts()
{
    // The status bar speaks for the active window: what the window active before showed there
    // goes. The mouse position comes back as soon as the mouse moves over the paper; the tool
    // in hand stays named.
    modGeneral::SetStatusText(2, QString());
    modGeneral::SetStatusText(3, DrawingTools::toolCaption(picPaper->tools.tool()));
}

void frmPrint::SwitchDesignMode()
{
    // Every switch resets the zoom to 1.
    ZoomFactor = 1;
    tbDesigning->setVisible(DesignMode);
    M_Template->menuAction()->setVisible(DesignMode);
    M_Print->menuAction()->setVisible(!DesignMode);
    tbPrinting->setVisible(!DesignMode);
    if (!DesignMode) {
        // In print mode, any tool cursor such as the crosshair is removed from all children. The
        // two close labels keep their pointing hand.
        for (QWidget* w : findChildren<QWidget*>())
            if (w != Label1[0] && w != Label1[1])
                w->unsetCursor();
    }
}

void frmPrint::leaveDesigner()
{
    // Leaving a print that a design was set aside for goes back to that design.
    if (!DesignMode && m_aside) {
        // The set-aside design is restored instead of closing, so the window stays open.
        showDesignAside();
        return;
    }
    // The close itself asks about a changed design and gives the main toolbar back.
    UnloadWindow(this, QStringLiteral("frmPrint"));
}

void frmPrint::setDesignAside()
{
    // Keeps the paper's snapshot together with the template names it belongs to.
    m_aside = DesignAside{picPaper->snapshot(), {TemplateSection, TemplatePrefix, TemplateFile}};
}

void frmPrint::showDesignAside()
{
    if (!m_aside)
        return;
    // The property dialog is closed before the paper is replaced under it.
    Windows::unload(QStringLiteral("frmProperty"));
    TemplateSection = m_aside->kind.section;
    TemplatePrefix = m_aside->kind.prefix;
    TemplateFile = m_aside->kind.file;
    DesignMode = true;
    picPaper->restore(m_aside->paper);
    // Once restored, the snapshot is dropped, so a second leave closes the window.
    m_aside.reset();
    SwitchDesignMode();
    canvas->layOut();
}

bool frmPrint::hasUnsavedChanges() const
{
    // In print mode, only a set-aside design with changes counts; with nothing set aside the
    // result is false.
    return DesignMode ? picPaper->isModified() : m_aside && m_aside->paper.modified;
}

bool frmPrint::mayDiscardChanges()
{
    // A print with a design set aside first returns to that design, so the question is about it,
    // and a Yes saves that design.
    if (!DesignMode && m_aside)
        showDesignAside();
    if (!DesignMode || !picPaper->isModified())
        return true;
    switch (Dialogs::msgBox(QStringLiteral("打印模板的设计已修改，尚未保存。\r是否保存？") + modGeneral::Blanks(4),
                            Dialogs::Style::QuestionYesNoCancel, QStringLiteral("打印模板设计"), this)) {
    case Dialogs::Answer::Yes:
        // A failed save returns false, which keeps the window open.
        return cmdSave_Click();
    case Dialogs::Answer::No:
        // Dropped, yet still marked as changed: the window may stay open for a while (leaving
        // the program keeps it until the exit is confirmed), and a later close asks again.
        return true;
    default:
        return false;
    }
}

void frmPrint::M_Temp_Exit_Click()
{
    leaveDesigner();
}

void frmPrint::M_Print_Exit_Click()
{
    leaveDesigner();
}

void frmPrint::closeEvent(QCloseEvent* e)
{
    // A command that asked already (UnloadWindowsAsking, the program's exit) is not asked again.
    if (!modGeneral::DiscardAgreed() && !mayDiscardChanges()) {
        e->ignore();
        return;
    }
    Windows::unload(QStringLiteral("frmProperty"));
    clearOwnStatusTexts();
    ShowMainToolbar(true);
    // Clearing m_active lets a later activation run Form_Activate again.
    m_active = false;
    QWidget::closeEvent(e);
}

void frmPrint::M_Help_About_Click()
{
    Windows::show(QStringLiteral("frmPAbout"));
}

// The designer has no help of its own: its help item opens the program's help, as the main
// window's help item does (or says that it is missing).
void frmPrint::M_Help_Topic_Click()
{
    if (!modGeneral::MainWindow)
        return;
    // The designer's own item carries the same name; take the main window's.
    const auto mine = [this](const QObject* o) {
        // Walks up the parent chain to tell whether an action belongs to this window.
        for (; o; o = o->parent())
            if (o == this)
                return true;
        return false;
    };
    // Triggers the first such action outside the designer; when there is none, nothing happens.
    for (QAction* topic : modGeneral::MainWindow->findChildren<QAction*>(QStringLiteral("M_Help_Topic")))
        if (!mine(topic)) {
            topic->trigger();
            return;
        }
}

// ---- tools and objects ----

void frmPrint::chooseTool(const QString& tool)
{
    picPaper->tools.chooseTool(tool);
    // The drawing tools also set a crosshair; cmdErase_Click chooses its tool without touching the
    // cursor.
    picPaper->setCursor(Qt::CrossCursor);
}

void frmPrint::cmdLabel_Click()
{
    chooseTool(QStringLiteral("label"));
}

void frmPrint::cmdPic_Click()
{
    chooseTool(QStringLiteral("pic"));
}

void frmPrint::cmdLine_Click()
{
    chooseTool(QStringLiteral("line"));
}

void frmPrint::cmdRect_Click()
{
    chooseTool(QStringLiteral("rect"));
}

void frmPrint::cmdErase_Click()
{
    picPaper->tools.chooseTool(QStringLiteral("erase"));
}

void frmPrint::tbDesigning_ButtonClick(int index)
{
    switch (index) {
    case 2:
        // The main toolbar is hidden before the field chooser opens. Button 3 and the separators
        // fall through to the default case and do nothing.
        ShowMainToolbar(false);
        Windows::show(QStringLiteral("frmSelectObject"));
        break;
    case 4:
        cmdSave_Click();
        break;
    case 6:
        cmdLabel_Click();
        break;
    case 7:
        cmdPic_Click();
        break;
    case 9:
        cmdLine_Click();
        break;
    case 10:
        cmdRect_Click();
        break;
    case 12:
        cmdErase_Click();
        break;
    default:
        break;
    }
}

void frmPrint::objectProperty(const QString& kind, int index, bool menu)
{
    // The selection is stored in the globals that M_Prop_Click reads, both when it is called at
    // once and when it is chosen later from the popup.
    SelectedObjectKind = kind;
    SelectedObjectIndex = index;
    if (menu)
        M_Property->popup(QCursor::pos());
    else
        M_Prop_Click();
}

void frmPrint::M_Prop_Click()
{
    // A property dialog that is already open is reused and loaded for the newly selected object.
    if (auto* dialog = qobject_cast<frmProperty*>(Windows::show(QStringLiteral("frmProperty"))))
        dialog->loadFor(SelectedObjectKind, SelectedObjectIndex);
}

DesignLabel* frmPrint::object(const QString& kind, int index) const
{
    // Kinds are matched case-insensitively. Indices are 1-based: lblValue 1 is values[0]. An index
    // of 0, one past the end, or an unknown kind gives nullptr.
    if (kind.compare(QLatin1String("img"), Qt::CaseInsensitive) == 0)
        return picPaper->img;
    const QList<DesignLabel*>& list =
        kind.compare(QLatin1String("lblField"), Qt::CaseInsensitive) == 0 ? picPaper->captions
        : kind.compare(QLatin1String("lblValue"), Qt::CaseInsensitive) == 0 ? picPaper->values
                                                                            : QList<DesignLabel*>();
    return index >= 1 && index <= list.size() ? list[index - 1] : nullptr;
}

// ---- save ----

bool frmPrint::saveDesign(QString* error)
{
    const TemplateKind kind{TemplateSection, TemplatePrefix, TemplateFile};
    // A template with no file chosen cannot be saved, and the paper stays marked as changed.
    if (kind.file.isEmpty()) {
        *error = QStringLiteral("未选择模板的应用范围。");
        return false;
    }
    const IniDocument doc = templateDocument(kind, picPaper->design(), Clock::now());
    // Writes the template document and the background as JPEG bytes; on failure the error is
    // filled and the changed mark stays.
    if (!saveTemplateFiles(kind, doc, jpegBytes(picPaper->backgroundForSave()), error))
        return false;
    picPaper->setModified(false);
    return true;
}

bool frmPrint::cmdSave_Click()
{
    QString error;
    if (!saveDesign(&error)) {
        Dialogs::msgBox(QStringLiteral("打印模板未能保存：") + error, Dialogs::Style::Exclamation,
                        QStringLiteral("打印设置"), this);
        return false;
    }
    Dialogs::msgBox(savedText(), Dialogs::Style::Information, QStringLiteral("打印设置"), this);
    return true;
}

// ---- load and print ----

bool frmPrint::cmdLoad_Click()
{
    // The print toolbar is shown before loading, so it is visible even when the fill fails.
    SwitchDesignMode();
    // Print mode shows exactly the template: nothing of an earlier design or page stays.
    Windows::unload(QStringLiteral("frmProperty"));
    const FillResult r = FillPaperFromTemplate(*picPaper, {TemplateSection, TemplatePrefix, TemplateFile});
    // The mark is cleared whatever the fill gives, so a printed page never counts as an unsaved
    // design.
    picPaper->setModified(false);
    // A failed fill shows its own title. Problems after a fill are listed one per line as a
    // notice, and the page stays loaded.
    if (!r.filled)
        Dialogs::msgBox(r.error, Dialogs::Style::Exclamation, r.errorTitle, this);
    else if (!r.problems.isEmpty())
        Dialogs::msgBox(r.problems.join(u'\n'), Dialogs::Style::Information, QStringLiteral("提示"), this);
    return r.filled;
}

void frmPrint::tbPrinting_ButtonClick(int index)
{
    // Only button 2, the print action, does anything.
    if (index != 2)
        return;
    Printer::Error error;
    std::unique_ptr<QPrinter> printer = Printer::dialogPrinter(windowTitle(), &error);
    if (!printer) {
        Dialogs::msgBox(Report::printerErrorText(), Dialogs::Style::Exclamation, QStringLiteral("打印错误"), this);
        return;
    }
    // When the print dialog is cancelled, the printer is dropped and nothing prints.
    if (!Dialogs::backend().printer(this, printer.get()))
        return;
    // The chosen printer is kept so that cmdPrint_Click uses it instead of the system printer.
    m_printer = std::move(printer);
    cmdPrint_Click();
}

void frmPrint::cmdPrint_Click()
{
    Printer::Error error;
    // A press on the hidden print button with no printer chosen falls back to the system printer.
    if (!m_printer)
        m_printer = Printer::systemPrinter(&error);
    if (!m_printer) {
        Dialogs::msgBox(Report::noPrinterText(), Dialogs::Style::Exclamation, QStringLiteral("打印错误"), this);
        return;
    }
    // The job is named after the template it prints, as document-template jobs are.
    m_printer->setDocName(QFileInfo(TemplateFile).completeBaseName());
    modGeneral::SetStatusText(2, QStringLiteral("正在打印……"));
    const bool printed = printSheet(*m_printer, picPaper->sheet(), &error);
    modGeneral::SetStatusText(2, QString());
    // Dropping the printer makes the next print ask for or look up a printer again.
    m_printer.reset();  // the next press starts a new job
    if (!printed)
        Dialogs::msgBox(Report::printerErrorText(), Dialogs::Style::Exclamation, QStringLiteral("打印错误"), this);
}
