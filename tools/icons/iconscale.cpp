// Build-time tool: the program's icon at the sizes of the desktop's icon theme.
//   lk_iconscale <icon.png> <output folder> <size>...
// writes <output folder>/<size>x<size>/apps/<icon's file name> for each size.
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: lk_iconscale <icon.png> <output folder> <size>...\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QImage icon(source);
    if (icon.isNull()) {
        std::fprintf(stderr, "lk_iconscale: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0 || size > icon.width()) {
            std::fprintf(stderr, "lk_iconscale: size %s is not between 1 and %d\n", argv[i], icon.width());
            return 1;
        }
        const QString folder =
            QString::fromLocal8Bit(argv[2]) + QStringLiteral("/%1x%1/apps").arg(size);
        const QString target = folder + u'/' + QFileInfo(source).fileName();
        if (!QDir().mkpath(folder) ||
            !icon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(target, "PNG")) {
            std::fprintf(stderr, "lk_iconscale: cannot write %s\n", qPrintable(target));
            return 1;
        }
    }
    return 0;
}
