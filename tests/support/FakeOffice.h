#pragma once
// A scripted office suite: conversions write a stand-in output file and keep a copy of what they
// were given, so a test can read the filled document; the editor is a flag the test switches off.
#include "platform/Office.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class FakeOffice : public Office::Backend
{
public:
    // Installs itself; the destructor restores the real suite.
    FakeOffice();
    ~FakeOffice() override;

    struct Conversion {
        QString input;         // the path the converter was given
        QString format;
        QString outDir;
        QString copy;          // a copy of the input, kept by the fake
        int folderMode = 0;    // permission bits of the input's folder during the conversion
    };
    QList<Conversion> conversions;
    QString failWith;                 // non-empty: conversions fail with this message
    std::function<void()> whileConverting;  // runs inside each conversion
    QString docxResult;               // what a conversion to "docx" gives (a copy of this file)

    QStringList editorDocuments;      // the documents opened in the editor
    QStringList editorSaveFolders;    // where each editor's save dialog starts
    QString editorError;              // non-empty: the editor does not start
    // Whether the last editor started still runs.
    std::shared_ptr<bool> editorRunning = std::make_shared<bool>(false);

    bool convert(const QString& input, const QString& format, const QString& outDir, QString* output,
                 QString* error) override;
    std::unique_ptr<Office::Editor> startEditor(const QString& document, const QString& saveFolder,
                                                QString* error) override;

private:
    QTemporaryDir m_dir;
};
