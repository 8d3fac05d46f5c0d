// How the window's file list copes with a big archive: makes (or takes from a cache
// folder) a QOB archive of 100,000 small entries with the built console archiver, opens
// it in the file list on the offscreen platform, and reports the time to the first rows,
// the time to the full list, and the longest stall of the window's thread, measured by
// a 10 ms timer as the longest gap between two of its ticks. The same for entering the
// archive's biggest folder (50,000 rows) and for sorting it by size (the time until the
// new order is in place, and the longest stall meanwhile).
//
//   bench_file_list [cache folder]     (default: $XDG_CACHE_HOME or ~/.cache, /ambrix-bench)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "core/settings/settings_store.h"
#include "gui/filelist/file_list.h"
#include "gui/filelist/file_list_model.h"
#include "gui/filelist/list_order.h"

namespace {

constexpr int BIG_FOLDER_FILES = 50000;
constexpr int NESTED_TOP = 50;
constexpr int NESTED_MIDDLE = 10;
constexpr int NESTED_FILES = 100;  // 50 * 10 * 100 = 50,000 more

bool WriteTree(const QString& root) {
  const QByteArray bytes = "a small entry of the benchmark\n";
  const auto write = [&bytes](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  };
  if (!QDir().mkpath(root + "/big")) return false;
  for (int i = 0; i < BIG_FOLDER_FILES; ++i)
    if (!write(QStringLiteral("%1/big/file%2.txt").arg(root).arg(i, 5, 10, QChar('0')))) return false;
  for (int top = 0; top < NESTED_TOP; ++top)
    for (int middle = 0; middle < NESTED_MIDDLE; ++middle) {
      const QString folder = QStringLiteral("%1/nested/t%2/m%3").arg(root).arg(top).arg(middle);
      if (!QDir().mkpath(folder)) return false;
      for (int i = 0; i < NESTED_FILES; ++i)
        if (!write(QStringLiteral("%1/f%2.dat").arg(folder).arg(i))) return false;
    }
  return true;
}

// The cached archive, made first when it is missing.
QString ArchiveIn(const QString& cache) {
  const QString archive = QDir(cache).filePath(QStringLiteral("list-100k.qob"));
  if (QFile::exists(archive)) return archive;
  QDir().mkpath(cache);
  QTemporaryDir source(QDir(cache).filePath(QStringLiteral("source-XXXXXX")));
  std::fprintf(stderr, "making %s (once)...\n", qPrintable(archive));
  if (!source.isValid() || !WriteTree(source.path())) return {};
  // Made under another name and renamed when complete: a cut-short run leaves no
  // archive that a later run would take for the whole one.
  const QString part = QDir(cache).filePath(QStringLiteral("list-100k-part.qob"));
  QFile::remove(part);
  QProcess qob;
  qob.setWorkingDirectory(source.path());
  qob.setProcessChannelMode(QProcess::MergedChannels);
  qob.setStandardOutputFile(QProcess::nullDevice());
  qob.start(QStringLiteral(QOB_PROGRAM), {"a", "-r", part, "big", "nested"});
  if (!qob.waitForFinished(-1) || qob.exitCode() != 0) return {};
  return QFile::rename(part, archive) ? archive : QString();
}

// Watches the window's thread: the longest gap between two ticks of a 10 ms timer.
class StallWatch {
 public:
  StallWatch() {
    Ticks.setInterval(10);
    QObject::connect(&Ticks, &QTimer::timeout, [this] {
      Longest = std::max(Longest, Since.restart());
    });
  }
  void Start() {
    Longest = 0;
    Since.start();
    Ticks.start();
  }
  qint64 Stop() {
    Ticks.stop();
    return std::max(Longest, Since.elapsed());
  }

 private:
  QTimer Ticks;
  QElapsedTimer Since;
  qint64 Longest = 0;
};

struct Figures {
  qint64 FirstRows = -1;
  qint64 Full = -1;
  qint64 Stall = -1;
  int Rows = 0;
};

// Runs start and waits for the list's reading to end, timing the first rows.
Figures Measure(ambrix::FileList& list, const std::function<void()>& start) {
  Figures figures;
  StallWatch watch;
  QElapsedTimer clock;
  QEventLoop loop;
  const auto first = QObject::connect(&list.Model(), &QAbstractItemModel::rowsInserted, [&] {
    if (figures.FirstRows < 0 && list.Model().rowCount() > 1) figures.FirstRows = clock.elapsed();
  });
  const auto reset = QObject::connect(&list.Model(), &QAbstractItemModel::modelReset, [&] {
    if (figures.FirstRows < 0 && list.Model().rowCount() > 1) figures.FirstRows = clock.elapsed();
  });
  const auto done = QObject::connect(&list, &ambrix::FileList::ListingFinished, &loop, &QEventLoop::quit);
  watch.Start();
  clock.start();
  start();
  loop.exec();
  figures.Full = clock.elapsed();
  // What comes after the end (sorting the last batch in, the status texts) counts too.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  figures.Stall = watch.Stop();
  figures.Rows = list.Model().rowCount();
  QObject::disconnect(first);
  QObject::disconnect(reset);
  QObject::disconnect(done);
  return figures;
}

void Print(const char* what, const Figures& f) {
  std::printf("%-34s rows %6d  first rows %6lld ms  full list %6lld ms  longest stall %5lld ms\n", what, f.Rows,
              static_cast<long long>(f.FirstRows), static_cast<long long>(f.Full), static_cast<long long>(f.Stall));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString cache =
      argc > 1 ? QString::fromLocal8Bit(argv[1])
               : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).filePath("ambrix-bench");
  const QString archive = ArchiveIn(cache);
  if (archive.isEmpty()) {
    std::fprintf(stderr, "cannot make the benchmark archive in %s\n", qPrintable(cache));
    return 1;
  }
  QTemporaryDir home;
  const qob::SettingsStore settings(home.filePath(QStringLiteral("bench.ini")).toStdString());
  ambrix::FileList list(settings);
  list.resize(900, 600);
  list.SetDetailed(true);
  list.show();

  Print("open the archive (root)", Measure(list, [&] { list.OpenArchive(archive); }));
  Print("enter big\\ (50,000 files)", Measure(list, [&] { list.GoTo(QStringLiteral("big")); }));
  // A column click: the sort runs on the list's sorting thread; the window's thread only
  // copies the rows and puts them in the order that comes back.
  StallWatch watch;
  QElapsedTimer clock;
  QEventLoop sorting;
  const auto sortedBack = QObject::connect(&list.Model(), &ambrix::FileListModel::Sorted, &sorting, &QEventLoop::quit);
  watch.Start();
  clock.start();
  list.ChooseSortKey(ambrix::SORT_SIZE);
  sorting.exec();
  const qint64 sorted = clock.elapsed();
  QObject::disconnect(sortedBack);
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  std::printf("%-34s sorted in %lld ms  longest stall %5lld ms\n", "sort big\\ by size", static_cast<long long>(sorted),
              static_cast<long long>(watch.Stop()));
  Print("back to the root", Measure(list, [&] { list.GoTo(QStringLiteral("..")); }));
  return 0;
}
