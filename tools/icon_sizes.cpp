// Build-time tool: the program's one icon at the sizes desktops look for.
// Usage: icon_sizes SOURCE.png OUTPUT_FOLDER SIZE...  writes OUTPUT_FOLDER/NxN/apps/karvo.png
#include <QDir>
#include <QImage>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: icon_sizes SOURCE.png OUTPUT_FOLDER SIZE...\n");
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    if (icon.isNull()) {
        std::fprintf(stderr, "icon_sizes: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        // Both %2 take the size, so 48 gives OUTPUT_FOLDER/48x48/apps.
        const QString folder =
            QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        // mkpath makes every missing folder on the path; its result goes unchecked, so a folder it
        // cannot make shows up as the failed save below.
        QDir().mkpath(folder);
        // A source that is not square is stretched to fill the square, with filtering rather than
        // nearest pixels.
        const QImage scaled =
            icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The first failed write ends the run with status 1; sizes already written stay.
        if (!scaled.save(folder + "/karvo.png", "PNG")) {
            std::fprintf(stderr, "icon_sizes: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
