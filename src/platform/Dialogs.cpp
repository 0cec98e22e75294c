#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QList>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <set>

namespace Dialogs {
namespace {

int g_openDialogs = 0;

// Counts an open dialog. While it waits for the clerk, the busy pointer of the work that opened
// it is lifted, and set again when the work goes on. The window that was active when the dialog
// opened is active again when it closes: the window manager may hand the activation to another
// window of the program (the main window under a free preview), whose keys would then answer.
class OpenGuard
{
public:
    OpenGuard()
    {
        ++g_openDialogs;
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return;
        while (const QCursor* busy = QGuiApplication::overrideCursor()) {
            m_lifted.prepend(*busy);
            QGuiApplication::restoreOverrideCursor();
        }
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            m_active = QApplication::activeWindow();
    }
    ~OpenGuard()
    {
        for (const QCursor& busy : std::as_const(m_lifted))
            QGuiApplication::setOverrideCursor(busy);
        if (m_active && m_active->isVisible() && QApplication::activeWindow() != m_active)
            m_active->activateWindow();
        --g_openDialogs;
    }
    OpenGuard(const OpenGuard&) = delete;
    OpenGuard& operator=(const OpenGuard&) = delete;

private:
    QList<QCursor> m_lifted;
    QPointer<QWidget> m_active;
};

// The window in front of the program: an open modal dialog, else the active window; nullptr
// when no window of the program is in front.
QWidget* frontWindow()
{
    for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (w && w->isVisible())
            return w;
    return nullptr;
}

// The window a dialog belongs to. The window manager stacks a dialog above the window it belongs
// to, so that is a window the clerk sees in front: the caller's window while it is shown and in
// front (or stays on top, or no window of the program is active). A dialog asked for by a window
// that is hidden or closing, or that another window of the program covers, belongs to the window
// in front instead, so that it never comes up behind what the clerk is looking at.
QWidget* ownerOf(QWidget* parent)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return parent;
    QWidget* front = frontWindow();
    const bool shown = parent && parent->isVisible();
    if (shown &&
        (!front || parent->window() == front || parent->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint)))
        return parent;
    if (front)
        return front;
    if (shown)
        return parent;
    // Nothing of the program is active: a shown window of the program (a dialog is never left
    // without one while the program shows any).
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip &&
            w->windowType() != Qt::SplashScreen && w->windowType() != Qt::Desktop)
            return w;
    return nullptr;
}

// The file list of the file dialogs in the program's language: Qt's own translations leave the
// size of a small file ("45 bytes") and the kind of an entry ("Folder", "txt File") in English, and the dates follow the system's locale
// rather than the program's.
class FileListInOurLanguage : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case 1: {
            // Qt words a size below a kilobyte in English ("45 bytes"); larger ones in units.
            if (files->isDir(source))
                return QString();
            const qint64 size = files->size(source);
            return size < 1024 ? QStringLiteral("%1 字节").arg(size)
                               : QLocale().formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat);
        }
        case 2: {
            if (files->isDir(source))
                return QStringLiteral("文件夹");
            const QString suffix = files->fileInfo(source).suffix();
            return suffix.isEmpty() ? QStringLiteral("文件") : suffix + QStringLiteral(" 文件");
        }
        case 3:
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

// The columns of the file dialog's list as wide as what they show (the dialog's own widths
// come from sample texts that cut names, sizes and dates short); the name column takes the
// rest of the list's width.
void fitFileColumns(QTreeView* view)
{
    QHeaderView* header = view->header();
    int others = 0;
    for (int c = 1; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        view->resizeColumnToContents(c);
        others += header->sectionSize(c);
    }
    const QAbstractItemView* list = view;  // where the column's width hint is public
    header->resizeSection(0, std::max(list->sizeHintForColumn(0), view->viewport()->width() - others));
}

// Qt's own file dialog, so every part of it speaks the program's language (a desktop's native
// dialog would follow the desktop's language). An empty list when cancelled.
QStringList runFileDialog(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                          QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setProxyModel(new FileListInOurLanguage(&dialog));
    // Fitted again whenever the list changes (its rows and their details arrive in parts while
    // a folder is read), once the changes of the moment are in.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView")); view && view->model()) {
        auto* fit = new QTimer(view);
        fit->setSingleShot(true);
        fit->setInterval(0);
        QObject::connect(fit, &QTimer::timeout, view, [view] { fitFileColumns(view); });
        const QAbstractItemModel* list = view->model();
        const auto refit = qOverload<>(&QTimer::start);
        QObject::connect(list, &QAbstractItemModel::rowsInserted, fit, refit);
        QObject::connect(list, &QAbstractItemModel::dataChanged, fit, refit);
        QObject::connect(list, &QAbstractItemModel::layoutChanged, fit, refit);
        QObject::connect(list, &QAbstractItemModel::modelReset, fit, refit);
        fit->start();
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

class QtBackend : public Backend
{
public:
    Answer message(QWidget* parent, const QString& text, Style style, const QString& title) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(title);
        // Plain text, so a "<" in a record's value never turns the message into markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(messageText(text));
        switch (style) {
        case Style::Information:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Style::Exclamation:
            box.setIcon(QMessageBox::Warning);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Style::QuestionYesNo:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Style::ExclamationYesNo:
            box.setIcon(QMessageBox::Warning);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Style::QuestionYesNoCancel:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        // The standard buttons speak the program's language whatever translations are installed.
        if (QAbstractButton* b = box.button(QMessageBox::Ok))
            b->setText(QStringLiteral("确定"));
        if (QAbstractButton* b = box.button(QMessageBox::Yes))
            b->setText(QStringLiteral("是(&Y)"));
        if (QAbstractButton* b = box.button(QMessageBox::No))
            b->setText(QStringLiteral("否(&N)"));
        if (QAbstractButton* b = box.button(QMessageBox::Cancel))
            b->setText(QStringLiteral("取消"));
        switch (box.exec()) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Ok: return Answer::Ok;
        case QMessageBox::Cancel: return Answer::Cancel;
        default: return (style == Style::QuestionYesNo || style == Style::ExclamationYesNo) ? Answer::No : Answer::Ok;
        }
    }

    QString openFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override
    {
        return runFileDialog(parent, caption, dir, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen).value(0);
    }

    QStringList openFiles(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override
    {
        return runFileDialog(parent, caption, dir, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
    }

    QString saveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override
    {
        return runFileDialog(parent, caption, dir, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave).value(0);
    }

    QString folder(QWidget* parent, const QString& caption, const QString& dir) override
    {
        return runFileDialog(parent, caption, dir, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen).value(0);
    }

    FontChoice font(QWidget* parent, const QFont& initial, const QColor& colour) override
    {
        FontChoice choice;
        bool ok = false;
        choice.font = QFontDialog::getFont(&ok, initial, parent);
        choice.accepted = ok;
        choice.colour = colour;
        if (ok) {
            const QColor c = QColorDialog::getColor(colour, parent);
            if (c.isValid())
                choice.colour = c;
        }
        return choice;
    }

    QColor colour(QWidget* parent, const QColor& initial) override { return QColorDialog::getColor(initial, parent); }

    bool printer(QWidget* parent, QPrinter* printer) override
    {
        QPrintDialog dialog(printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

    QString input(QWidget* parent, const QString& prompt, const QString& title, const QString& text) override
    {
        QInputDialog box(parent);
        box.setWindowTitle(title);
        box.setLabelText(prompt);
        box.setTextValue(text);
        box.setOkButtonText(QStringLiteral("确定"));
        box.setCancelButtonText(QStringLiteral("取消"));
        return box.exec() == QDialog::Accepted ? box.textValue() : QString();
    }
};

QtBackend g_qtBackend;
Backend* g_backend = nullptr;

// Counts the open dialog around every call of the installed backend, and gives it the window
// the dialog belongs to.
class CountingBackend : public Backend
{
public:
    Answer message(QWidget* p, const QString& t, Style s, const QString& title) override
    {
        OpenGuard g;
        return inner().message(ownerOf(p), t, s, title);
    }
    QString openFile(QWidget* p, const QString& c, const QString& d, const QString& f) override
    {
        OpenGuard g;
        return inner().openFile(ownerOf(p), c, d, f);
    }
    QStringList openFiles(QWidget* p, const QString& c, const QString& d, const QString& f) override
    {
        OpenGuard g;
        return inner().openFiles(ownerOf(p), c, d, f);
    }
    QString saveFile(QWidget* p, const QString& c, const QString& d, const QString& f) override
    {
        OpenGuard g;
        return inner().saveFile(ownerOf(p), c, d, f);
    }
    QString folder(QWidget* p, const QString& c, const QString& d) override
    {
        OpenGuard g;
        return inner().folder(ownerOf(p), c, d);
    }
    FontChoice font(QWidget* p, const QFont& f, const QColor& c) override
    {
        OpenGuard g;
        return inner().font(ownerOf(p), f, c);
    }
    QColor colour(QWidget* p, const QColor& c) override
    {
        OpenGuard g;
        return inner().colour(ownerOf(p), c);
    }
    bool printer(QWidget* p, QPrinter* pr) override
    {
        OpenGuard g;
        return inner().printer(ownerOf(p), pr);
    }
    QString input(QWidget* p, const QString& prompt, const QString& title, const QString& text) override
    {
        OpenGuard g;
        return inner().input(ownerOf(p), prompt, title, text);
    }

private:
    static Backend& inner() { return g_backend ? *g_backend : g_qtBackend; }
};

CountingBackend g_counting;

}  // namespace

QString messageText(const QString& text)
{
    // Message texts break lines with CR LF, LF or a lone CR; a lone CR is a line break only under
    // some styles, so every form becomes LF.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    // A number, a run of up to 40 letters, digits and signs without a space that holds a digit
    // ("Co.-I-R1-N1-(2026)001"), stays on one line: a word joiner takes each place inside it
    // where a line could break (after a hyphen, before a bracket). A longer run may still wrap.
    // A path ("/home/clerk/收文-安全索引.html", up to a blank or the punctuation that closes a
    // sentence or a quotation) breaks only after a "/", never inside a folder's or a file's name,
    // where Chinese text would otherwise allow a break between any two characters.
    static const QRegularExpression run(QStringLiteral("(?<![!-~])[!-~]{2,40}(?![!-~])"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    static const QRegularExpression path(QStringLiteral("(?<![!-~])/[^\\s”’。，；：！？）】」]+"));
    std::set<qsizetype> joins;
    const auto joinInside = [&shown, &joins](const QRegularExpressionMatch& m, bool afterSlashToo) {
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, shown);
        breaks.setPosition(m.capturedStart());
        for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < m.capturedEnd(); at = breaks.toNextBoundary())
            if (afterSlashToo || shown.at(at - 1) != u'/')
                joins.insert(at);
    };
    for (QRegularExpressionMatchIterator it = run.globalMatch(shown); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured().contains(digit) && !m.captured().startsWith(u'/'))
            joinInside(m, true);
    }
    for (QRegularExpressionMatchIterator it = path.globalMatch(shown); it.hasNext();)
        joinInside(it.next(), false);
    for (auto at = joins.crbegin(); at != joins.crend(); ++at)
        shown.insert(*at, QChar(0x2060));
    return shown;
}

Backend& backend()
{
    return g_counting;
}

void setBackend(Backend* b)
{
    g_backend = b;
}

bool isDialogOpen()
{
    return g_openDialogs > 0;
}

Answer msgBox(const QString& text, Style style, const QString& title, QWidget* parent)
{
    return backend().message(parent, text, style, title);
}

QString inputBox(const QString& prompt, const QString& title, const QString& text, QWidget* parent)
{
    return backend().input(parent, prompt, title, text);
}

}  // namespace Dialogs
