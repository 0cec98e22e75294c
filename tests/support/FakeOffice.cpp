/*
 * Records office conversions and editor starts for tests. Each conversion copies its input into
 * the fake's temporary folder and notes the permissions of the input's folder before any scripted
 * failure, then writes or copies an output. Each editor shares a running flag with editorRunning.
 */
#include "support/FakeOffice.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Reports running while the bool it shares with the FakeOffice that made it holds true.
class FakeEditor : public Office::Editor
{
public:
    explicit FakeEditor(std::shared_ptr<bool> running)
        : m_running(std::move(running))
    {
    }
    bool isRunning() override { return *m_running; }

private:
    std::shared_ptr<bool> m_running;
};

}  // namespace

FakeOffice::FakeOffice()
{
    Office::setBackend(this);
}

FakeOffice::~FakeOffice()
{
    Office::setBackend(nullptr);
}

bool FakeOffice::convert(const QString& input, const QString& format, const QString& outDir, QString* output,
                         QString* error)
{
    // Copies are numbered by the conversions before this one, so the first copy of letter.doc is
    // input1.doc.
    Conversion c{input, format, outDir, m_dir.path() + QStringLiteral("/input%1.").arg(conversions.size() + 1) +
                                            QFileInfo(input).suffix(),
                 0};
    QFile::copy(input, c.copy);
    c.folderMode = static_cast<int>(QFileInfo(QFileInfo(input).absolutePath()).permissions());
    conversions << c;
    if (whileConverting)
        whileConverting();
    if (!failWith.isEmpty()) {
        *error = failWith;
        return false;
    }
    *output = outDir + u'/' + QFileInfo(input).completeBaseName() + u'.' + format;
    if (format == QLatin1String("docx") && !docxResult.isEmpty())
        return QFile::copy(docxResult, *output);
    QFile out(*output);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write("%PDF-1.4 stand-in\n");
    return true;
}

std::unique_ptr<Office::Editor> FakeOffice::startEditor(const QString& document, const QString& saveFolder,
                                                        QString* error)
{
    editorDocuments << document;
    editorSaveFolders << saveFolder;
    if (!editorError.isEmpty()) {
        *error = editorError;
        return nullptr;
    }
    // A fresh flag each time, so switching editorRunning off stops only the last editor; earlier
    // ones keep their own flag.
    editorRunning = std::make_shared<bool>(true);
    return std::make_unique<FakeEditor>(editorRunning);
}
