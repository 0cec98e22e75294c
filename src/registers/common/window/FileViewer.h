#pragma once
// The in-window file viewer of the register windows (the browser pane WebBrowser1) and the
// policy for opening a linked file with its default program.
//
// Inside the window it shows plain text (UTF-8, else the GBK code page), HTML pages (in their
// declared charset; scripts never run, and nothing is fetched from outside the local disk:
// remote images, style sheets and links are refused) and images. Any other kind of file is not
// shown; the caller offers the external open instead, which refuses executable files.
#include <QStackedWidget>
#include <QString>
#include <QTextBrowser>
#include <QUrl>

class QLabel;
class QScrollArea;

// A text browser that loads only local resources and never follows a link off the disk.
class LocalTextBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit LocalTextBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
    // Number of resources refused because they were not local (for tests).
    int refusedResources() const { return m_refused; }

private:
    int m_refused = 0;
};

class FileViewer : public QStackedWidget
{
    Q_OBJECT
public:
    enum class Content { Text, Html, Image, Other };

    explicit FileViewer(QWidget* parent = nullptr);

    // What kind of content a file holds (by its content first, then by its name).
    static Content contentOf(const QString& path);
    // Whether a file must never be handed to the desktop to open: programs, scripts,
    // launchers and installers, by name or by content.
    static bool isExecutableFile(const QString& path);

    // Shows the file inside the viewer; false (nothing changes) when it is not a viewable kind
    // or cannot be read.
    bool showFile(const QString& path);
    // Shows a local file URL (the start page); remote URLs are refused.
    bool navigate(const QUrl& url);
    QString currentPath() const { return m_path; }
    Content currentContent() const { return m_content; }

    LocalTextBrowser* browser() const { return m_browser; }
    QLabel* imageLabel() const { return m_image; }

    // Decodes a text file's bytes: UTF-8 when valid, else the GBK code page.
    static QString decodeText(const QByteArray& bytes);
    // Decodes an HTML page by its declared charset (GBK family, UTF-8 or another known one).
    static QString decodeHtml(const QByteArray& bytes);

private:
    LocalTextBrowser* m_browser = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_image = nullptr;
    QString m_path;
    Content m_content = Content::Other;
};
