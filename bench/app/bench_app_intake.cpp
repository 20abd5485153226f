// Times the main window's "添加目录" and a folder drop on the job list over a tree of
// 20,000 files, end to end (search, writing the list, count text, format filter),
// against three bare std::filesystem walks of the same tree, and prints the ratios of
// both, per round and as the best of all rounds.
// Runs on the offscreen platform unless another one is chosen.
//
// usage: bench_app_intake [files] [rounds]

#include "app/mainwindow.h"
#include "joblist/joblist.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <filesystem>

namespace {

// Answers each dialog at once, so a click on the add button runs to its end with no user and the
// clock never includes a wait. Only existingDirectory gives something to work on.
class FixedFolderDialogs final : public quarrow::platform::Dialogs {
public:
    // Has to hold the tree's root before the first click, since existingDirectory hands it out as
    // the chosen folder.
    QString folder;
    QStringList openFiles(QWidget*, const QString&) override { return {}; }
    QString existingDirectory(QWidget*, const QString&) override { return folder; }
    void message(QWidget*, const QString&) override {}
    Answer question(QWidget*, const QString&) override { return Answer::No; }
};

const char* const kExtensions[] = {".xls", ".xlsx", ".doc", ".docx", ".ppt", ".pptx", ".pdf", ".txt"};

// Spreads empty files over 200 folders two levels deep and returns how many could be created. File
// i goes to folder i % 200 with extension i % 8. As 8 divides 200, each folder holds a single
// extension: files 0, 200 and 400 all land in top0/sub0 as .xls. With 20,000 files each folder
// gets 100.
int buildTree(const QString& root, int files)
{
    QStringList folders;
    for (int top = 0; top < 20; ++top) {
        const QString t = root + QStringLiteral("/top%1").arg(top);
        for (int sub = 0; sub < 10; ++sub)
            folders.append(t + QStringLiteral("/sub%1").arg(sub));
    }
    // mkpath also creates missing parents, so the top folders need no step of their own.
    for (const QString& folder : folders)
        QDir().mkpath(folder);
    int made = 0;
    for (int i = 0; i < files; ++i) {
        QFile file(folders.at(i % folders.size()) + QStringLiteral("/file%1").arg(i)
                   + QLatin1String(kExtensions[i % std::size(kExtensions)]));
        if (file.open(QIODevice::WriteOnly))
            ++made;
    }
    return made;
}

// The yardstick for both ratios. Directories count as entries too, so a full default tree gives
// 20,220 per walk: 20,000 files, 200 subfolders and 20 top folders.
qint64 bareWalks(const QString& root)
{
    QElapsedTimer timer;
    timer.start();
    std::size_t entries = 0;
    for (int w = 0; w < 3; ++w)
        for (auto it = std::filesystem::recursive_directory_iterator(root.toStdString());
             it != std::filesystem::recursive_directory_iterator(); ++it)
            ++entries;
    return entries > 0 ? timer.nsecsElapsed() : 0;
}

double ms(qint64 ns) { return double(ns) / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication is constructed, because the platform plugin is chosen there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi turns text that is not a number into 0, which becomes 1 here, not the default.
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QTemporaryDir home;
    // Set before any window exists, so that whatever is looked up through HOME from then on falls
    // in the temporary directory.
    qputenv("HOME", home.path().toLocal8Bit());
    QTemporaryDir tree;
    const QString root = tree.path() + QStringLiteral("/tree");
    const int made = buildTree(root, files);
    std::printf("tree: %d files\n", made);

    FixedFolderDialogs dialogs;
    dialogs.folder = root;
    // Single rounds swing with the page cache and other load; the best of all rounds
    // of each measure is the figure to compare.
    qint64 bestWalks = std::numeric_limits<qint64>::max();
    qint64 bestAddFolder = bestWalks;
    qint64 bestDrop = bestWalks;
    for (int round = 0; round < rounds; ++round) {
        const qint64 walks = bareWalks(root);
        QElapsedTimer searchTimer;
        searchTimer.start();
        // Timed apart from the window to show the search's share; it enters neither ratio.
        const auto searched = quarrow::joblist::addFolder(root);
        const qint64 searchOnly = searchTimer.nsecsElapsed();

        // A fresh window each round, built and started before its clock runs, so start-up cost
        // stays out of the figures.
        quarrow::app::MainWindow window(quarrow::app::MainWindowServices{dialogs});
        window.startUp();
        auto* list = window.findChild<QListWidget*>(QStringLiteral("List2"));
        QElapsedTimer timer;
        timer.start();
        // click() returns only after directly connected slots have run, so their work falls inside
        // the measured time.
        window.findChild<QPushButton*>(QStringLiteral("addfolder"))->click();
        const qint64 addFolder = timer.nsecsElapsed();
        const int added = list->count();

        // Empties the list before the clock restarts, so clearing is not timed and the later count
        // is the drop's alone.
        window.clearJobList();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(root)});
        timer.restart();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The enter event goes first, as in a real drag, and to the viewport, where an item view
        // receives its drag events.
        QApplication::sendEvent(list->viewport(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &drop);
        const qint64 dropped = timer.nsecsElapsed();

        std::printf("round %d: three bare walks %.1f ms | search alone %.1f ms (%lld found) | "
                    "添加目录 %.1f ms (%d entries, %.2fx) | drop %.1f ms (%d entries, %.2fx)\n",
                    round + 1, ms(walks), ms(searchOnly), static_cast<long long>(searched.found.size()),
                    ms(addFolder), added, double(addFolder) / double(walks),
                    ms(dropped), list->count(), double(dropped) / double(walks));
        // Each minimum is taken on its own, so the final ratio may mix rounds: walks of 50 and 60
        // ms with adds of 90 and 84 ms give 84 / 50 = 1.68, though the rounds show 1.80 and 1.40.
        bestWalks = std::min(bestWalks, walks);
        bestAddFolder = std::min(bestAddFolder, addFolder);
        bestDrop = std::min(bestDrop, dropped);
    }
    std::printf("best of %d rounds: three bare walks %.1f ms; 添加目录 %.1f ms, ratio %.2f (target <= 2); "
                "drop %.1f ms, ratio %.2f\n",
                rounds, ms(bestWalks), ms(bestAddFolder), double(bestAddFolder) / double(bestWalks), ms(bestDrop),
                double(bestDrop) / double(bestWalks));
    return 0;
}
