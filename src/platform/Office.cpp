#include "platform/Office.h"

#include "platform/Files.h"
#include "platform/InstallationSetting.h"
#include "platform/Log.h"
#include "platform/OfficeSandbox.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace Office {
namespace {

const QString kMissing = QStringLiteral("未找到文字处理程序 LibreOffice，无法处理文档模板。请先安装 LibreOffice Writer。");

int g_timeoutMs = 120000;

QString profileUrl(const QString& folder)
{
    return QStringLiteral("-env:UserInstallation=") + documentArgument(folder);
}

// Runs the sandbox program to its end while window events go on; false with a message on
// failure. output receives what the program wrote.
bool runSandboxed(const QStringList& arguments, int limitMs, QString* error, QByteArray* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    switch (OfficeSandbox::run(process, arguments, limitMs)) {
    case Process::Outcome::Finished:
        *output = process.readAll();
        return true;
    case Process::Outcome::FailedToStart:
        *error = QStringLiteral("无法启动沙箱程序 %1。").arg(OfficeSandbox::program());
        return false;
    case Process::Outcome::TimedOut:
        break;
    }
    *error = QStringLiteral("文字处理程序在 %1 秒内没有完成文档转换，已中止。").arg(limitMs / 1000);
    return false;
}

// A process started detached, followed by its process id and start time (a reused id is
// another process).
QString processStartTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // Fields after the command name (which may hold blanks) start after the last ")".
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X")
        return {};
    return QString::fromLatin1(fields[19]);
}

// Whether the suite beside exe can show windows at all (the conversion-only build cannot).
bool hasWindowSystem(const QString& exe)
{
    const QString folder = QFileInfo(QFileInfo(exe).canonicalFilePath()).absolutePath();
    return !QDir(folder).entryList({QStringLiteral("libvclplug_*")}, QDir::Files).isEmpty();
}

class DetachedEditor : public Editor
{
public:
    DetachedEditor(qint64 pid, QString profile)
        : m_pid(pid)
        , m_started(processStartTime(pid))
        , m_profile(std::move(profile))
    {
    }
    ~DetachedEditor() override
    {
        if (!isRunning())
            WorkFolders::removeTree(m_profile);
    }
    bool isRunning() override { return !m_started.isEmpty() && processStartTime(m_pid) == m_started; }

private:
    qint64 m_pid;
    QString m_started;
    QString m_profile;
};

QByteArray settingItem(const char* path, const char* prop, const QByteArray& value)
{
    return QByteArray("<item oor:path=\"") + path + "\"><prop oor:name=\"" + prop + "\" oor:op=\"fuse\"><value>" + value +
           "</value></prop></item>\n";
}

// The settings of every profile of ours: macros never run, no first-start questions, Chinese
// menus under any locale; a workFolder, when given, is where its file dialogs start.
QByteArray commonSettings(const QString& workFolder)
{
    // Macros: the highest security level, and no macro runs at all.
    QByteArray xcu = settingItem("/org.openoffice.Office.Common/Security/Scripting", "MacroSecurityLevel", "3");
    xcu += settingItem("/org.openoffice.Office.Common/Security/Scripting", "DisableMacrosExecution", "true");
    xcu += settingItem("/org.openoffice.Office.Common/Security/Scripting", "BlockUntrustedRefererLinks", "true");
    // The editor speaks the program's language whatever the locale: the language chosen for the
    // user interface outranks the one the suite would take from the environment.
    xcu += settingItem("/org.openoffice.Setup/L10N", "ooLocale", "zh-CN");
    xcu += settingItem("/org.openoffice.Office.Linguistic/General", "UILocale", "zh-CN");
    if (!workFolder.isEmpty())
        xcu += settingItem("/org.openoffice.Office.Paths/Variables", "Work", documentArgument(workFolder).toHtmlEscaped().toUtf8());
    // No first-start questions, no tips, no update checks.
    xcu += settingItem("/org.openoffice.Office.Common/Misc", "FirstRun", "false");
    xcu += settingItem("/org.openoffice.Office.Common/Misc", "ShowTipOfTheDay", "false");
    xcu += settingItem("/org.openoffice.Setup/Office", "ooSetupInstCompleted", "true");
    xcu += settingItem("/org.openoffice.Office.Jobs/Jobs/org.openoffice.Office.Jobs:Job['UpdateCheck']/Arguments",
                       "AutoCheckEnabled", "false");
    return xcu;
}

// What a conversion may read: the files it is given and nothing they name.
QByteArray isolationSettings()
{
    // The suite reads every address a document names through its content providers. A
    // conversion keeps only those of local files, of the document's own package and of the
    // suite's own installation, so no picture, linked object or field of a template, nor of a
    // document embedded in it, can fetch or even look up a web, WebDAV, FTP or CMIS address: the
    // set replaces the installation's whole list, so a provider that a package adds under
    // another name is gone too.
    static const struct {
        const char* node;
        const char* service;
        const char* scheme;
    } kLocalProviders[] = {
        {"Provider1", "com.sun.star.ucb.HierarchyContentProvider", "vnd.sun.star.hier"},
        {"Provider2", "com.sun.star.ucb.FileContentProvider", "file"},
        {"Provider8", "com.sun.star.ucb.PackageContentProvider", "vnd.sun.star.pkg"},
        {"Provider9", "com.sun.star.ucb.ExpandContentProvider", "vnd.sun.star.expand"},
        {"Provider10", "com.sun.star.ucb.TransientDocumentsContentProvider", "vnd.sun.star.tdoc"},
        {"Provider11", "com.sun.star.ucb.PackageContentProvider", "vnd.sun.star.zip"},
        {"Provider14", "com.sun.star.ucb.ExtensionContentProvider", "vnd.sun.star.extension"},
        {"Provider16", "com.sun.star.ucb.ImageContentProvider", "vnd.libreoffice.image"},
        {"Provider900", "", "private"},
    };
    QByteArray providers;
    for (const auto& p : kLocalProviders)
        providers += QByteArray("<node oor:name=\"") + p.node + "\" oor:op=\"replace\"><prop oor:name=\"ServiceName\"><value>" +
                     p.service + "</value></prop><prop oor:name=\"URLTemplate\"><value>" + p.scheme +
                     "</value></prop><prop oor:name=\"Arguments\"><value/></prop></node>";
    QByteArray xcu = "<item oor:path=\"/org.openoffice.ucb.Configuration/ContentProviders/Local/SecondaryKeys\">"
                     "<node oor:name=\"Office\" oor:op=\"replace\"><node oor:name=\"ProviderData\">" +
                     providers + "</node></node></item>\n";
    // Should a request still be made, it goes to the discard port of this machine, and no further.
    xcu += settingItem("/org.openoffice.Inet/Settings", "ooInetProxyType", "2");
    xcu += settingItem("/org.openoffice.Inet/Settings", "ooInetNoProxy", "");
    for (const char* scheme : {"HTTP", "HTTPS", "FTP"}) {
        const QByteArray name = "ooInet" + QByteArray(scheme) + "ProxyName";
        const QByteArray port = "ooInet" + QByteArray(scheme) + "ProxyPort";
        xcu += settingItem("/org.openoffice.Inet/Settings", name.constData(), "127.0.0.1");
        xcu += settingItem("/org.openoffice.Inet/Settings", port.constData(), "9");
    }
    // An object of the Microsoft formats embedded in a document (a Word document inside an old
    // template) stays the object it is and prints as its stored picture: converted into one of
    // the suite's own, it would be loaded, and the local files its pictures name read.
    for (const char* kind : {"WinWordToWriter", "ExcelToCalc", "PowerPointToImpress", "MathTypeToMath", "VisioToDraw"})
        xcu += settingItem("/org.openoffice.Office.Common/Filter/Microsoft/Import", kind, "false");
    return xcu;
}

const QString kSettingsFile = QStringLiteral("/user/registrymodifications.xcu");
const QString kFontsFile = QStringLiteral("/fonts.conf");

// Copies the settings and the font configuration of the profile pristine into the new profile
// fresh, for one conversion.
bool copyProfile(const QString& pristine, const QString& fresh)
{
    return QDir().mkpath(fresh + QStringLiteral("/user")) &&
           QFile::copy(pristine + kSettingsFile, fresh + kSettingsFile) &&
           QFile::copy(pristine + kFontsFile, fresh + kFontsFile);
}

// Writes the settings into profileFolder/user, the suite's user installation, made 0700.
bool writeRegistry(const QString& profileFolder, const QByteArray& items)
{
    if (!QDir().mkpath(profileFolder + QStringLiteral("/user")))
        return false;
    QFile::setPermissions(profileFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray xcu = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n" +
                           items + "</oor:items>\n";
    return Files::writeAtomically(profileFolder + kSettingsFile, xcu);
}

class SuiteBackend : public Backend
{
public:
    bool convert(const QString& input, const QString& format, const QString& outDir, QString* output,
                 QString* error) override
    {
        const QString exe = program();
        if (exe.isEmpty()) {
            *error = kMissing;
            return false;
        }
        // The suite only ever runs in its sandbox: without one, nothing is converted.
        if (!OfficeSandbox::available(error))
            return false;
        // Each conversion starts from a copy of the settings that no conversion sees, and its copy
        // goes with it: what a suite taken over by one document writes into its profile (macros,
        // libraries tied to the suite's events, settings) never reaches the next conversion.
        const QString pristine = conversionProfile();
        const std::unique_ptr<WorkFolder> fresh =
            pristine.isEmpty() ? nullptr : std::make_unique<WorkFolder>(WorkFolder::Kind::Office, pristine);
        const QString profile = fresh && fresh->isValid() && copyProfile(pristine, fresh->path())
                                    ? QFileInfo(fresh->path()).canonicalFilePath()
                                    : QString();
        if (profile.isEmpty()) {
            *error = QStringLiteral("无法为文字处理程序建立私有配置目录。");
            return false;
        }
        // The sandbox shows each path where it lies, so the suite is given the real ones.
        const QString source = QFileInfo(input).canonicalFilePath();
        const QString folder = QFileInfo(outDir).canonicalFilePath();
        if (source.isEmpty() || folder.isEmpty()) {
            *error = QStringLiteral("文字处理程序要转换的文件或输出文件夹不存在。");
            return false;
        }
        const QString target = Paths::join(folder, QFileInfo(source).completeBaseName() + u'.' + format);
        QFile::remove(target);
        QByteArray said;
        const QStringList arguments =
            OfficeSandbox::arguments(exe, profile, source, folder, conversionEnvironment(profile)) +
            conversionArguments(profile, format, folder, source);
        if (!runSandboxed(arguments, g_timeoutMs, error, &said))
            return false;
        // The sandbox is gone with the suite. What it left is taken only as an ordinary file made
        // in the output folder, and as a copy of our own: a link it left there could otherwise
        // hand any file the clerk may read to the print, or to the template's fill.
        QString cause;
        switch (Files::adoptFile(target, &cause, kMaxConversionBytes)) {
        case Files::Adoption::Taken:
            *output = target;
            return true;
        case Files::Adoption::Missing:
            qCWarning(lkOffice).noquote() << exe << "made no" << target << "from" << input << ':' << QString::fromLocal8Bit(said).trimmed();
            *error = QStringLiteral("文字处理程序未能转换文档模板，请检查模板文件是否完好。");
            return false;
        case Files::Adoption::NotOrdinary:
            qCWarning(lkOffice).noquote()
                << "refused what" << exe << "left at" << target << "from" << input << ": no ordinary file of its own";
            *error = QStringLiteral("文字处理程序转换文档模板的结果不是一个普通文件，为安全起见已拒绝使用。") +
                     QStringLiteral("请检查模板文件的来源，勿使用来历不明的模板。");
            return false;
        case Files::Adoption::TooLarge:
            qCWarning(lkOffice).noquote() << "refused what" << exe << "left at" << target << "from" << input
                                          << ": larger than a conversion makes";
            *error = QStringLiteral("文字处理程序转换文档模板的结果超过 %1 MB，或是大部分内容并不在磁盘上的稀疏文件，")
                         .arg(kMaxConversionBytes >> 20) +
                     QStringLiteral("不是正常的转换结果，为安全起见已拒绝使用。请检查模板文件的来源，勿使用来历不明的模板。");
            return false;
        case Files::Adoption::Unwritable:
            break;
        }
        *error = QStringLiteral("无法保存文字处理程序转换的结果：") + cause;
        return false;
    }

    std::unique_ptr<Editor> startEditor(const QString& document, const QString& saveFolder, QString* error) override
    {
        const QString exe = program();
        if (exe.isEmpty()) {
            *error = kMissing;
            return nullptr;
        }
        if (!hasWindowSystem(exe)) {
            *error = QStringLiteral("已安装的 LibreOffice 只能在后台转换文档，没有编辑窗口，无法打开模板编辑文档。") +
                     QStringLiteral("\r\n请安装带图形界面的 LibreOffice Writer 后再设计模板。");
            return nullptr;
        }
        // Each editing run has a profile of its own, so it never hands the document to another
        // running instance and its process lives exactly as long as its window.
        const QString dir = WorkFolders::makeTemporaryFolder(QStringLiteral("lk-editor-"));
        if (dir.isEmpty() || !writeProfileSettings(dir, saveFolder)) {
            if (!dir.isEmpty())
                WorkFolders::removeTree(dir);
            *error = QStringLiteral("无法为文字处理程序建立私有配置目录。");
            return nullptr;
        }
        qint64 pid = 0;
        QProcess process;
        process.setProgram(exe);
        process.setArguments(editorArguments(dir, document));
        if (!process.startDetached(&pid) || pid <= 0) {
            WorkFolders::removeTree(dir);
            *error = kMissing;
            return nullptr;
        }
        return std::make_unique<DetachedEditor>(pid, dir);
    }
};

SuiteBackend g_suite;
Backend* g_backend = nullptr;

}  // namespace

Backend& backend()
{
    return g_backend ? *g_backend : g_suite;
}

void setBackend(Backend* b)
{
    g_backend = b;
}

bool convert(const QString& input, const QString& format, const QString& outDir, QString* output, QString* error)
{
    const bool ok = backend().convert(input, format, outDir, output, error);
    if (!ok)
        qCWarning(lkOffice).noquote() << "converting" << input << "to" << format << "failed:" << (error ? *error : QString()) << "office program:" << program();
    return ok;
}

std::unique_ptr<Editor> startEditor(const QString& document, const QString& saveFolder, QString* error)
{
    std::unique_ptr<Editor> editor = backend().startEditor(document, saveFolder, error);
    if (!editor)
        qCWarning(lkOffice).noquote() << "editing" << document << "failed:" << (error ? *error : QString()) << "office program:" << program();
    return editor;
}

QString program()
{
    const QString configured = Paths::installationSetting(QStringLiteral("OfficeProgram"));
    if (!configured.isEmpty())
        return QFileInfo(configured).isExecutable() ? configured : QString();
    QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (found.isEmpty() && QFileInfo(QStringLiteral("/usr/lib/libreoffice/program/soffice")).isExecutable())
        found = QStringLiteral("/usr/lib/libreoffice/program/soffice");
    return found;
}

int timeoutMs()
{
    return g_timeoutMs;
}

void setTimeoutMs(int ms)
{
    g_timeoutMs = ms;
}

QStringList conversionArguments(const QString& profileFolder, const QString& format, const QString& outDir,
                                 const QString& input)
{
    const QString filter = format == QLatin1String("pdf") ? QStringLiteral("pdf:writer_pdf_Export")
                                                          : QStringLiteral("docx:MS Word 2007 XML");
    return {profileUrl(profileFolder),
            QStringLiteral("--headless"),
            QStringLiteral("--invisible"),
            QStringLiteral("--nologo"),
            QStringLiteral("--norestore"),
            QStringLiteral("--nodefault"),
            QStringLiteral("--nolockcheck"),
            QStringLiteral("--convert-to"),
            filter,
            QStringLiteral("--outdir"),
            outDir,
            input};
}

QStringList editorArguments(const QString& profileFolder, const QString& document)
{
    // "-n": the document is the template of a new one, which has no file yet; the clerk's save
    // goes wherever the clerk names, never over the instruction document.
    return {profileUrl(profileFolder),   QStringLiteral("--norestore"), QStringLiteral("--nologo"),
            QStringLiteral("--writer"), QStringLiteral("-n"),          documentArgument(document)};
}

QString documentArgument(const QString& path)
{
    return QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
}

bool writeProfileSettings(const QString& profileFolder, const QString& workFolder)
{
    return writeRegistry(profileFolder, commonSettings(workFolder));
}

bool writeConversionSettings(const QString& profileFolder)
{
    return writeRegistry(profileFolder, commonSettings(QString()) + isolationSettings());
}

bool writeConversionFonts(const QString& profileFolder)
{
    // The system's configuration (or the one this process was given), less the Chinese faces
    // with CFF outlines. The suite embeds such a face as a Type 1 font whose glyph names carry
    // no characters, and the PostScript step on the way to a PDF print queue drops its
    // character map, so the printed PDF would hold the Chinese text as shapes only; the
    // TrueType faces keep it.
    QString system = qEnvironmentVariable("FONTCONFIG_FILE");
    if (system.isEmpty())
        system = QStringLiteral("/etc/fonts/fonts.conf");
    const QByteArray conf = "<?xml version=\"1.0\"?>\n"
                            "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                            "<fontconfig>\n"
                            "  <include ignore_missing=\"yes\">" +
                            system.toHtmlEscaped().toUtf8() +
                            "</include>\n"
                            "  <selectfont><rejectfont><pattern>\n"
                            "    <patelt name=\"fontformat\"><string>CFF</string></patelt>\n"
                            "    <patelt name=\"lang\"><string>zh-cn</string></patelt>\n"
                            "  </pattern></rejectfont></selectfont>\n"
                            "</fontconfig>\n";
    return Files::writeAtomically(profileFolder + kFontsFile, conf);
}

QProcessEnvironment conversionEnvironment(const QString& profileFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), profileFolder + kFontsFile);
    return environment;
}

QString conversionProfile()
{
    static std::unique_ptr<WorkFolder> dir;
    if (!dir) {
        dir = std::make_unique<WorkFolder>(WorkFolder::Kind::Office);
        if (!dir->isValid() || !writeConversionSettings(dir->path()) || !writeConversionFonts(dir->path())) {
            dir.reset();
            return {};
        }
    }
    return dir->path();
}

}  // namespace Office
