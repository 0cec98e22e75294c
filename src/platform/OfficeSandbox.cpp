#include "platform/OfficeSandbox.h"

#include "platform/Log.h"
#include "platform/Process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace OfficeSandbox {
namespace {

const QString kMissing = QStringLiteral("未找到沙箱程序 bubblewrap，无法处理文档模板：文字处理程序只在与本机文件和网络隔离的沙箱中转换模板。") +
                         QStringLiteral("\r\n请先安装 bubblewrap 软件包（sudo apt install bubblewrap）。");
const QString kRefused = QStringLiteral("沙箱程序 bubblewrap 无法建立沙箱，无法处理文档模板：本系统多半不允许普通用户创建用户命名空间。") +
                         QStringLiteral("\r\n请系统管理员启用非特权用户命名空间（内核参数 kernel.unprivileged_userns_clone 设为 1，") +
                         QStringLiteral("user.max_user_namespaces 大于 0；Ubuntu 24.04 还须为 /usr/bin/bwrap 设置允许用户命名空间的 AppArmor 配置，") +
                         QStringLiteral("或将 kernel.apparmor_restrict_unprivileged_userns 设为 0）。");

QString g_program;  // set by a test; empty: the one found on this machine
QString g_working;  // the program that made a sandbox here

// The namespaces, the environment and the system's read-only parts, shared by every run.
QStringList systemView()
{
    // Namespaces of its own for users, processes, IPC, host name and network (nothing but its
    // own loopback), no capabilities even when the program runs as root, gone with the program,
    // and a session of its own, so it cannot type into the terminal the program was started from.
    QStringList a{QStringLiteral("--unshare-all"), QStringLiteral("--cap-drop"),      QStringLiteral("ALL"),
                  QStringLiteral("--die-with-parent"), QStringLiteral("--new-session"), QStringLiteral("--clearenv"),
                  QStringLiteral("--ro-bind"),     QStringLiteral("/usr"),           QStringLiteral("/usr")};
    // The top-level folders that a merged system links into /usr, or the folders themselves.
    for (const QString& top : {QStringLiteral("/bin"), QStringLiteral("/sbin"), QStringLiteral("/lib"), QStringLiteral("/lib32"),
                               QStringLiteral("/lib64"), QStringLiteral("/libx32")}) {
        const QFileInfo info(top);
        if (info.isSymLink())
            a << QStringLiteral("--symlink") << info.symLinkTarget() << top;
        else if (info.isDir())
            a << QStringLiteral("--ro-bind") << top << top;
    }
    // The library cache, the fonts and their cache, the suite's configuration, the time zone
    // (fields that print the date) and the default paper size.
    QStringList configuration{QStringLiteral("/etc/ld.so.cache"),    QStringLiteral("/etc/fonts"),
                              QStringLiteral("/var/cache/fontconfig"), QStringLiteral("/etc/libreoffice"),
                              QStringLiteral("/etc/localtime"),        QStringLiteral("/etc/papersize")};
    for (const QString& path : configuration)
        a << QStringLiteral("--ro-bind-try") << path << path;
    a << QStringLiteral("--proc") << QStringLiteral("/proc") << QStringLiteral("--dev") << QStringLiteral("/dev")
      << QStringLiteral("--tmpfs") << QStringLiteral("/tmp");
    // A font configuration this process was given elsewhere, which the conversion's includes:
    // bound after the empty /tmp, which would hide one that lies in the temporary folder.
    const QString fonts = qEnvironmentVariable("FONTCONFIG_FILE");
    if (QDir::isAbsolutePath(fonts))
        a << QStringLiteral("--ro-bind-try") << fonts << fonts;
    a << QStringLiteral("--setenv") << QStringLiteral("PATH") << QStringLiteral("/usr/bin:/bin");
    a << QStringLiteral("--setenv") << QStringLiteral("HOME") << QStringLiteral("/tmp");
    a << QStringLiteral("--setenv") << QStringLiteral("TMPDIR") << QStringLiteral("/tmp");
    return a;
}

// The variables of the conversion's environment that reach the suite: its language and
// formats, its time zone and its font configuration.
bool crosses(const QString& name)
{
    return name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE") ||
           name == QLatin1String("TZ") || name == QLatin1String("FONTCONFIG_FILE");
}

}  // namespace

QString program()
{
    if (!g_program.isEmpty())
        return QFileInfo(g_program).isExecutable() ? g_program : QString();
    // The system's own first: the sandbox is what keeps templates away from everything else.
    if (QFileInfo(QStringLiteral("/usr/bin/bwrap")).isExecutable())
        return QStringLiteral("/usr/bin/bwrap");
    return QStandardPaths::findExecutable(QStringLiteral("bwrap"));
}

void setProgram(const QString& path)
{
    g_program = path;
}

bool available(QString* error)
{
    const QString bwrap = program();
    if (bwrap.isEmpty()) {
        *error = kMissing;
        return false;
    }
    if (bwrap == g_working)
        return true;
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    const Process::Outcome outcome =
        run(probe, systemView() << QStringLiteral("--") << QStringLiteral("/usr/bin/true"), 10000);
    if (outcome == Process::Outcome::FailedToStart) {
        *error = kMissing;
        return false;
    }
    if (outcome == Process::Outcome::Finished && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
        g_working = bwrap;
        return true;
    }
    qCWarning(lkOffice).noquote() << bwrap << "made no sandbox:" << QString::fromLocal8Bit(probe.readAll()).trimmed();
    *error = kRefused;
    return false;
}

Process::Outcome run(QProcess& process, const QStringList& arguments, int limitMs)
{
    // Not one variable of this process: bwrap stays the sandbox's first process, and what it was
    // started with can be read there (/proc/1/environ); --clearenv empties only what the suite gets.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    process.setProcessEnvironment(environment);
    return Process::runToEnd(process, program(), arguments, limitMs);
}

QStringList arguments(const QString& suite, const QString& profileFolder, const QString& input, const QString& outDir,
                      const QProcessEnvironment& environment)
{
    QStringList a = systemView();
    const QStringList names = environment.keys();
    for (const QString& name : names) {
        if (crosses(name))
            a << QStringLiteral("--setenv") << name << environment.value(name);
    }
    // The suite's installation when it lies elsewhere (every installation keeps the program in
    // a folder named "program"), else the program file alone; it runs by its real path.
    const QString real = QFileInfo(suite).canonicalFilePath();
    const QFileInfo folder(QFileInfo(real).absolutePath());
    const QString installation = folder.fileName() == QLatin1String("program") ? folder.absolutePath() : real;
    if (!installation.startsWith(QLatin1String("/usr/")))
        a << QStringLiteral("--ro-bind") << installation << installation;
    // The output folder before the input, which may lie in it and stays read-only.
    a << QStringLiteral("--bind") << profileFolder << profileFolder << QStringLiteral("--bind") << outDir << outDir
      << QStringLiteral("--ro-bind") << input << input << QStringLiteral("--") << real;
    return a;
}

}  // namespace OfficeSandbox
