// Times the folder intake ("添加目录": three passes of the recursive search)
// over a tree of 20,000 files and, in the same run, three bare
// std::filesystem walks of that tree, and prints both and their ratio.
//
// usage: bench_joblist [files] [rounds]

#include "joblist/joblist.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const extensions[] = {".xls", ".xlsx", ".doc", ".docx", ".ppt",
                                  ".pptx", ".pdf", ".txt", ".XLS", ".csv"};

// Nested folders: 20 top folders, each with 10 subfolders and 2 levels below
// the first of them; files are spread evenly. Returns the number of files.
int buildTree(const QString& root, int files)
{
    QStringList folders;
    for (int top = 0; top < 20; ++top) {
        const QString t = root + QStringLiteral("/top %1").arg(top);
        folders.append(t);
        for (int sub = 0; sub < 10; ++sub) {
            const QString s = t + QStringLiteral("/Sub%1").arg(sub);
            folders.append(s);
            if (sub == 0) {
                folders.append(s + QStringLiteral("/deeper"));
                folders.append(s + QStringLiteral("/deeper/deepest"));
            }
        }
    }
    for (const QString& folder : folders)
        QDir().mkpath(folder);
    int made = 0;
    for (int i = 0; i < files; ++i) {
        const QString& folder = folders.at(i % folders.size());
        const QByteArray path = QFile::encodeName(folder) + "/file" + QByteArray::number(i) +
                                extensions[i % std::size(extensions)];
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        if (::write(fd, "0123456789", static_cast<size_t>(i % 11)) >= 0)
            ++made;
        ::close(fd);
    }
    return made;
}

qint64 bareWalks(const std::filesystem::path& root, int walks, std::size_t& entries)
{
    QElapsedTimer timer;
    timer.start();
    entries = 0;
    for (int w = 0; w < walks; ++w) {
        for (auto it = std::filesystem::recursive_directory_iterator(root);
             it != std::filesystem::recursive_directory_iterator(); ++it)
            ++entries;
    }
    return timer.nsecsElapsed();
}

qint64 intake(const QString& root, qsizetype& found)
{
    QElapsedTimer timer;
    timer.start();
    const quarrow::joblist::AddFolderResult result = quarrow::joblist::addFolder(root);
    found = result.found.size();
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const QString root = tmp.path() + QStringLiteral("/tree");
    const int made = buildTree(root, files);
    const std::filesystem::path rootPath(QFile::encodeName(root).toStdString());

    // Warm the directory cache for both sides alike, then take the best round.
    std::size_t walked = 0;
    qsizetype found = 0;
    bareWalks(rootPath, 1, walked);
    intake(root, found);

    qint64 bestIntake = std::numeric_limits<qint64>::max();
    qint64 bestWalk = std::numeric_limits<qint64>::max();
    for (int r = 0; r < rounds; ++r) {
        bestIntake = std::min(bestIntake, intake(root, found));
        bestWalk = std::min(bestWalk, bareWalks(rootPath, 3, walked));
    }

    const double intakeMs = bestIntake / 1e6;
    const double walkMs = bestWalk / 1e6;
    std::printf("tree: %d files, %zu entries per walk\n", made, walked / 3);
    std::printf("intake (addFolder, 3 passes): %.2f ms, %lld documents found\n", intakeMs,
                static_cast<long long>(found));
    std::printf("3 bare recursive_directory_iterator walks: %.2f ms\n", walkMs);
    std::printf("ratio intake / walks: %.2f (best of %d rounds)\n", intakeMs / walkMs, rounds);
#ifndef NDEBUG
    // The walks run in the optimised standard library, the intake in this build.
    std::printf("note: built without optimisation; the ratio is only meaningful in a release build\n");
#endif
    return 0;
}
