// The file list: its order, its texts, and the list itself over disk folders and
// archives made in the tests.

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "core/settings/settings_store.h"
#include "formats/shell/archive_shell.h"
#include "gui/filelist/delete_question.h"
#include "gui/filelist/file_list.h"
#include "gui/filelist/list_order.h"
#include "gui/filelist/status_texts.h"
#include "tests/support/archive_builder.h"

using namespace ambrix;

namespace {

// Builds a row for the sorting tests. The packed size is half the size, the attribute value
// depends only on folder, and the name ".." marks the parent row.
ListRow Row(const char* name, std::uint64_t size, bool folder = false, std::int64_t time = 0, int index = 0,
            const char* type = "") {
  ListRow row;
  row.Name = QString::fromUtf8(name);
  row.Item.Name = name;
  row.Item.UnpackedSize = size;
  row.Item.PackedSize = size / 2;
  row.Item.Attributes = folder ? 0x10 : 0x20;
  row.Item.Modified = time;
  row.Item.Index = index;
  row.TypeText = QString::fromUtf8(type);
  row.Parent = QByteArray(name) == "..";
  return row;
}

// Takes the rows by value and sorts them with std::stable_sort over RowBefore. Rows that RowBefore
// orders neither way keep their input order, and the result is the reference that the threaded
// sort must match.
QStringList Sorted(std::vector<ListRow> rows, int key) {
  std::stable_sort(rows.begin(), rows.end(),
                   [key](const ListRow& a, const ListRow& b) { return RowBefore(a, b, key); });
  QStringList names;
  for (const ListRow& row : rows) names.append(row.Name);
  return names;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QStringList Names(FileList& list) {
  QStringList names;
  for (int row = 0; row < list.Model().rowCount(); ++row) names.append(list.Model().DisplayName(row));
  return names;
}

// The spy is made after the caller started the listing, so this works only because ListingFinished
// arrives later through the event loop. It waits up to 10 s.
bool WaitListed(FileList& list) {
  QSignalSpy finished(&list, &FileList::ListingFinished);
  return finished.wait(10000);
}

// A column click: the order comes back from the sorting thread.
bool Resort(FileList& list, int key) {
  // The spy exists before ChooseSortKey starts the sort, so an early result is not missed.
  QSignalSpy sorted(&list.Model(), &FileListModel::Sorted);
  list.ChooseSortKey(key);
  return sorted.wait(10000);
}

QStringList RowNames(const FileListModel& model) {
  QStringList names;
  for (int row = 0; row < model.rowCount(); ++row) names.append(model.RowAt(row).Name);
  return names;
}

// Items with many ties under every key: sizes, times and types repeat, names differ
// only in case, folders come among the files.
std::vector<qob::ListItem> TiedItems(int count, const char* prefix) {
  static const char* const EXTENSIONS[] = {".txt", ".bin", ".TXT", ""};
  std::vector<qob::ListItem> items;
  for (int i = 0; i < count; ++i) {
    qob::ListItem item;
    const bool upper = i % 3 == 0;
    // Names combine i mod 97 and i div 97, so each one is distinct. Every third starts with a
    // capital, and the extension cycles through four, two differing only in case. For example, i =
    // 100 gives nf3-1.txt, and i = 0 gives Nf0-0.txt.
    item.Name = std::string(upper ? "N" : "n") + prefix + std::to_string(i % 97) + "-" + std::to_string(i / 97) +
                EXTENSIONS[i % 4];
    // Every eleventh item is a folder. Sizes, packed sizes and times cycle with periods 13, 7 and
    // 17, so every key has many ties.
    item.Attributes = i % 11 == 0 ? 0x10 : 0x20;
    item.UnpackedSize = static_cast<std::uint64_t>(i % 13) * 100;
    item.PackedSize = static_cast<std::uint64_t>(i % 7) * 10;
    item.Modified = 1700000000 + i % 17;
    // Index counts from 1 in reading order.
    item.Index = i + 1;
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

class FileListTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Fixes the locale so that counts are grouped with commas, as in 1,234.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(Home.isValid());
    // Trash and settings stay inside the test's folder.
    qputenv("XDG_DATA_HOME", Home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", Home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("HOME", Home.path().toUtf8());
    QVERIFY(QDir(Home.path()).mkpath(QStringLiteral("data")));
  }

  void sortingKeepsItsTieBreaks_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("expected");
    // In every order ".." comes first and folders stay above files. Names compare without case, so
    // b-dir comes before Z-dir and a.txt before B.txt.
    QTest::newRow("name") << int(SORT_NAME) << QStringList{"..", "b-dir", "Z-dir", "a.txt", "B.txt", "c.bin"};
    // Reversal turns both the folders and the files round within their own groups, but ".." stays
    // at the top.
    QTest::newRow("name reversed") << int(SORT_NAME + SORT_REVERSED)
                                   << QStringList{"..", "Z-dir", "b-dir", "c.bin", "B.txt", "a.txt"};
    // The largest file first; equal sizes fall back to the names; folders stay on top.
    QTest::newRow("size") << int(SORT_SIZE) << QStringList{"..", "b-dir", "Z-dir", "c.bin", "a.txt", "B.txt"};
    QTest::newRow("size reversed") << int(SORT_SIZE + SORT_REVERSED)
                                   << QStringList{"..", "Z-dir", "b-dir", "B.txt", "a.txt", "c.bin"};
    // Binary sorts before Text, and the two Text files tie and fall back to their names.
    QTest::newRow("type, then name") << int(SORT_TYPE)
                                     << QStringList{"..", "b-dir", "Z-dir", "c.bin", "a.txt", "B.txt"};
    // The times are Z-dir 500 and b-dir 200, then B.txt 400, c.bin 300 and a.txt 100, newest first
    // within each group.
    QTest::newRow("newest first") << int(SORT_TIME)
                                  << QStringList{"..", "Z-dir", "b-dir", "B.txt", "c.bin", "a.txt"};
    // Packed sizes are halves: c.bin has 49, while a.txt and B.txt have 5 each, so that tie again
    // goes by name.
    QTest::newRow("packed") << int(SORT_PACKED)
                            << QStringList{"..", "b-dir", "Z-dir", "c.bin", "a.txt", "B.txt"};
    // Reading order goes one way only.
    QTest::newRow("original") << int(SORT_ORIGINAL)
                              << QStringList{"..", "b-dir", "Z-dir", "B.txt", "c.bin", "a.txt"};
    QTest::newRow("original reversed") << int(SORT_ORIGINAL + SORT_REVERSED)
                                       << QStringList{"..", "b-dir", "Z-dir", "B.txt", "c.bin", "a.txt"};
  }
  void sortingKeepsItsTieBreaks() {
    QFETCH(int, key);
    QFETCH(QStringList, expected);
    const std::vector<ListRow> rows{
        Row("a.txt", 10, false, 100, 6, "Text"),   Row("Z-dir", 0, true, 500, 2),
        Row("c.bin", 99, false, 300, 5, "Binary"), Row("..", 0, true, 0, 0),
        Row("B.txt", 10, false, 400, 3, "Text"),   Row("b-dir", 0, true, 200, 1),
    };
    QCOMPARE(Sorted(rows, key), expected);
  }

  // The model sorts on its own thread; the order it puts in place is the plain stable
  // sort's, tie-breaks included.
  void threadedSortKeepsThePlainOrder_data() {
    QTest::addColumn<int>("key");
    for (const int key : {int(SORT_NAME), int(SORT_SIZE), int(SORT_TYPE), int(SORT_TIME), int(SORT_PACKED),
                          int(SORT_ORIGINAL)}) {
      QTest::newRow(qPrintable(QString::number(key))) << key;
      QTest::newRow(qPrintable(QString::number(key) + " reversed")) << key + SORT_REVERSED;
    }
  }
  void threadedSortKeepsThePlainOrder() {
    QFETCH(int, key);
    FileListModel model;
    model.Reset(true);
    model.AddParentRow();
    model.Append(TiedItems(3000, "f"));
    std::vector<ListRow> rows;
    // A snapshot of the rows before sorting, used to build the expected order with the plain
    // stable sort.
    for (int row = 0; row < model.rowCount(); ++row) rows.push_back(model.RowAt(row));
    QSignalSpy sorted(&model, &FileListModel::Sorted);
    model.StartSort(key);
    // StartSort returns before the new order is in place, and Sorting stays true until the Sorted
    // signal.
    QVERIFY(model.Sorting());
    QVERIFY(sorted.wait(10000));
    QVERIFY(!model.Sorting());
    QCOMPARE(model.CurrentSortKey(), key);
    QCOMPARE(RowNames(model), Sorted(rows, key));
  }

  // Rows replaced while their sort runs (another folder entered) never get the old
  // order, and only the newest sort is put in place.
  void sortOfReplacedRowsIsDropped() {
    FileListModel model;
    model.Reset(false);
    model.Append(TiedItems(3000, "old"));
    QSignalSpy sorted(&model, &FileListModel::Sorted);
    QSignalSpy moved(&model, &QAbstractItemModel::layoutChanged);
    // The name sort starts on the old rows, which Reset and Append replace before its result can
    // arrive.
    model.StartSort(SORT_NAME);
    model.Reset(false);
    model.Append(TiedItems(3000, "new"));
    std::vector<ListRow> rows;
    for (int row = 0; row < model.rowCount(); ++row) rows.push_back(model.RowAt(row));
    model.StartSort(SORT_SIZE);
    QVERIFY(sorted.wait(10000));
    // Whatever is still on its way after the newest order is dropped too.
    QTest::qWait(50);
    // Only the size sort of the new rows may be applied, giving one Sorted and one layoutChanged.
    QCOMPARE(sorted.count(), 1);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(RowNames(model), Sorted(rows, SORT_SIZE));

    // A sort, then rows added before its order comes back: the rows stay as read.
    model.StartSort(SORT_TIME);
    // Appending while the time sort runs drops its result: no second Sorted arrives, and Sorting
    // turns false.
    model.Append(TiedItems(1, "late"));
    QTest::qWait(100);
    QCOMPARE(sorted.count(), 1);
    QVERIFY(!model.Sorting());
  }

  void choosingAKeyAgainTurnsItRound() {
    // A new key is taken as it is. Choosing the current key again adds SORT_REVERSED, and choosing
    // it a third time removes it.
    QCOMPARE(NextSortKey(SORT_NAME, SORT_SIZE), int(SORT_SIZE));
    QCOMPARE(NextSortKey(SORT_SIZE, SORT_SIZE), SORT_SIZE + SORT_REVERSED);
    QCOMPARE(NextSortKey(SORT_SIZE + SORT_REVERSED, SORT_SIZE), int(SORT_SIZE));
    // Archive mode's third column is the packed size; folder mode's the type.
    QCOMPARE(SortKeyForColumn(true, 2), int(SORT_PACKED));
    QCOMPARE(SortKeyForColumn(false, 2), int(SORT_TYPE));
    // The reversed bit does not change the column: time is column 4 in archive mode.
    QCOMPARE(ColumnForSortKey(true, SORT_TIME + SORT_REVERSED), 4);
  }

  void countsAndQuestionsReadAsSentences_data() {
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("files");
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("question");
    // All-zero counts give empty texts.
    QTest::newRow("nothing") << 0 << 0 << 0ull << QString() << QString();
    // The folder and file words follow their counts, so it reads 1 folder but 2 files. Bytes are
    // grouped by the locale set in initTestCase.
    QTest::newRow("one folder, two files")
        << 1 << 2 << 1234ull << "Selected 1 folder and 1,234 bytes in 2 files"
        << "Are you sure you want to delete 2 files and 1 folder";
    // With a single file, the question quotes the name passed to DeleteQuestion.
    QTest::newRow("one file") << 0 << 1 << 5ull << "Selected 5 bytes in 1 file"
                              << "Are you sure you want to delete 'only.txt'";
    QTest::newRow("folders only") << 3 << 0 << 0ull << "Selected 3 folders"
                                  << "Are you sure you want to delete 3 folders";
  }
  void countsAndQuestionsReadAsSentences() {
    QFETCH(int, folders);
    QFETCH(int, files);
    QFETCH(qulonglong, bytes);
    QFETCH(QString, selected);
    QFETCH(QString, question);
    const RowCounts counts{folders, files, bytes};
    QCOMPARE(CountsText(TEXT_SELECTED, counts), selected);
    QCOMPARE(DeleteQuestion(counts, QStringLiteral("only.txt")), question);
  }

  void namesShowTheirMarkers() {
    FileListModel model;
    model.Reset(true);
    const auto named = [](const char* name) {
      qob::ListItem item;
      item.Name = name;
      return item;
    };
    const qob::ListItem shouting = named("README.TXT");
    const qob::ListItem mixed = named("Mixed.TXT");
    qob::ListItem split = named("part.bin");
    split.Flags = qob::ITEM_ENCRYPTED | qob::ITEM_CONTINUED_BEFORE | qob::ITEM_CONTINUED_AFTER;
    qob::ListItem tail = named("tail.bin");
    tail.Flags = qob::ITEM_CONTINUED_BEFORE;
    model.Append({shouting, mixed, split, tail});
    // An all-capital name is shown in lower case unless SetAllowUppercase is on, while a
    // mixed-case name is shown as it stands.
    QCOMPARE(model.DisplayName(0), QStringLiteral("readme.txt"));
    QCOMPARE(model.DisplayName(1), QStringLiteral("Mixed.TXT"));
    // Encryption adds " *", being continued both ways adds " <->", and being continued only from
    // before adds " <--".
    QCOMPARE(model.DisplayName(2), QStringLiteral("part.bin * <->"));
    QCOMPARE(model.DisplayName(3), QStringLiteral("tail.bin <--"));
    model.SetAllowUppercase(true);
    QCOMPARE(model.DisplayName(0), QStringLiteral("README.TXT"));
  }

  void diskFolderListsSelectsAndSorts() {
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    WriteFile(folder.filePath(QStringLiteral("big.txt")), QByteArray(1000, 'x'));
    WriteFile(folder.filePath(QStringLiteral("small.txt")), QByteArray(234, 'y'));
    WriteFile(folder.filePath(QStringLiteral("note.md")), QByteArray(7, 'z'));
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("list.ini")).toStdString());
    FileList list(settings);
    list.ReadFolder(folder.path());
    QVERIFY(WaitListed(list));
    // ".." leads, then the folder, then the files by name. The total leaves ".." out: 1000 + 234 +
    // 7 = 1,241 bytes in 3 files.
    QCOMPARE(Names(list), (QStringList{"..", "sub", "big.txt", "note.md", "small.txt"}));
    QCOMPARE(list.TotalText(), QStringLiteral("Total 1 folder and 1,241 bytes in 3 files"));

    QVERIFY(Resort(list, SORT_SIZE));
    QCOMPARE(Names(list), (QStringList{"..", "sub", "big.txt", "small.txt", "note.md"}));
    // Choosing the same key a second time reverses it, putting the smallest file first, and the
    // reversed key is written to the settings.
    QVERIFY(Resort(list, SORT_SIZE));
    QCOMPARE(Names(list), (QStringList{"..", "sub", "note.md", "small.txt", "big.txt"}));
    QCOMPARE(settings.ReadNumber(qob::SETTING_FILE_LIST_FILE_SORT), std::uint32_t(SORT_SIZE + SORT_REVERSED));

    list.SelectAll();
    // SelectAll counts sub and the three files but not "..".
    QCOMPARE(list.SelectionText(), QStringLiteral("Selected 1 folder and 1,241 bytes in 3 files"));
    QVERIFY(Resort(list, SORT_NAME));
    list.DetailsView()->selectionModel()->clearSelection();
    // Clearing first makes the mask the only selection: big.txt and small.txt, 1000 + 234 = 1,234
    // bytes.
    list.MarkByMask(QStringLiteral("*.txt"), true);
    QCOMPARE(list.SelectionText(), QStringLiteral("Selected 1,234 bytes in 2 files"));
    list.InvertSelection();
    // Inverting leaves sub and note.md, so note.md's 7 bytes are the only file bytes.
    QCOMPARE(list.SelectionText(), QStringLiteral("Selected 1 folder and 7 bytes in 1 file"));
    // Unmarking every name leaves nothing chosen, so the text is empty.
    list.MarkByMask(QStringLiteral("*"), false);
    QCOMPARE(list.SelectionText(), QString());
  }

  // A column click keeps the chosen rows and the focused one, wherever the new order
  // puts them; a folder read while the click's sort runs shows its own rows only.
  void resortKeepsSelectionAndFocus() {
    QTemporaryDir folder;
    QTemporaryDir other;
    const QStringList names{"e.txt", "a.txt", "d.txt", "b.txt", "c.txt"};
    for (int i = 0; i < names.size(); ++i)
      WriteFile(folder.filePath(names[i]), QByteArray((i + 1) * 10, 'x'));
    WriteFile(other.filePath(QStringLiteral("only.txt")), "1");
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("resort.ini")).toStdString());
    FileList list(settings);
    // The second argument focuses d.txt once the folder is listed.
    list.ReadFolder(folder.path(), QStringLiteral("d.txt"));
    QVERIFY(WaitListed(list));
    QCOMPARE(Names(list), (QStringList{"..", "a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}));
    list.ToggleMarkOnFocused();  // marks d.txt, focuses e.txt
    // Adds b.txt to the selection, using its row in the model.
    list.DetailsView()->selectionModel()->select(list.Model().index(list.Model().FindName(QStringLiteral("b.txt")), 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(list.Model().RowAt(list.FocusedRow()).Name, QStringLiteral("e.txt"));

    const auto chosen = [&list] {
      QStringList names;
      for (const int row : list.ChosenRows()) names.append(list.Model().RowAt(row).Name);
      names.sort();
      return names;
    };
    const QStringList before = chosen();
    QCOMPARE(before, (QStringList{"b.txt", "d.txt", "e.txt"}));
    QVERIFY(Resort(list, SORT_SIZE));
    // Largest first: c 50, b 40, d 30, a 20, e 10.
    QCOMPARE(Names(list), (QStringList{"..", "c.txt", "b.txt", "d.txt", "a.txt", "e.txt"}));
    QCOMPARE(chosen(), before);
    QCOMPARE(list.Model().RowAt(list.FocusedRow()).Name, QStringLiteral("e.txt"));
    // The chosen rows weigh b 40 + d 30 + e 10 = 80 bytes.
    QCOMPARE(list.SelectionText(), QStringLiteral("Selected 80 bytes in 3 files"));

    // The name sort is not awaited, so the folder read right after must show only its own rows,
    // with no stale order applied to them.
    list.ChooseSortKey(SORT_NAME);
    list.ReadFolder(other.path());
    QVERIFY(WaitListed(list));
    // Gives any late sort result time to arrive; Idle then shows that nothing is left running.
    QTest::qWait(50);
    QCOMPARE(Names(list), (QStringList{"..", "only.txt"}));
    QVERIFY(list.Idle());
  }

  // The size column shows its longest number whole; a wider layout the user stored is
  // kept.
  void sizeColumnFitsItsLongestNumber() {
    QTemporaryDir folder;
    QFile sparse(folder.filePath(QStringLiteral("huge.img")));
    QVERIFY(sparse.open(QIODevice::WriteOnly));
    // resize makes a sparse file of 2^40 bytes without writing any data.
    QVERIFY(sparse.resize(qint64(1) << 40));  // 1,099,511,627,776 bytes, none of them written
    sparse.close();
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("fit.ini")).toStdString());
    FileList list(settings);
    list.SetDetailed(true);
    list.ReadFolder(folder.path());
    QVERIFY(WaitListed(list));
    const int row = list.Model().FindName(QStringLiteral("huge.img"));
    const QString text = list.Model().data(list.Model().index(row, 1), Qt::DisplayRole).toString();
    QCOMPARE(text, QStringLiteral("1,099,511,627,776"));
    // The width is compared with the text's advance in the view's font, and the failure message
    // shows the width.
    QVERIFY2(list.DetailsView()->columnWidth(1) > QFontMetrics(list.DetailsView()->font()).horizontalAdvance(text),
             qPrintable(QString::number(list.DetailsView()->columnWidth(1))));

    // A stored width for the size column is read by a new FileList over the same settings and must
    // win over the fitted width.
    settings.WriteNumber(qob::SETTING_FILE_COLUMN_WIDTHS[1], 400);
    FileList stored(settings);
    stored.ReadFolder(folder.path());
    QVERIFY(WaitListed(stored));
    QCOMPARE(stored.DetailsView()->columnWidth(1), 400);
  }

  void renameAndNewFolderChangeTheDisk() {
    QTemporaryDir folder;
    WriteFile(folder.filePath(QStringLiteral("old.txt")), "data");
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("rename.ini")).toStdString());
    FileList list(settings);
    list.resize(600, 400);
    list.show();
    list.ReadFolder(folder.path());
    QVERIFY(WaitListed(list));
    const int row = list.Model().FindName(QStringLiteral("old.txt"));
    // setData with EditRole renames the file on disk and lists the folder again, and the renamed
    // row gets the focus.
    QVERIFY(list.Model().setData(list.Model().index(row, 0), QStringLiteral("new.txt"), Qt::EditRole));
    QVERIFY(WaitListed(list));
    QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("new.txt"))));
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("old.txt"))));
    QCOMPARE(list.Model().RowAt(list.FocusedRow()).Name, QStringLiteral("new.txt"));
    // ".." is never renamed.
    QVERIFY(!(list.Model().flags(list.Model().index(0, 0)) & Qt::ItemIsEditable));

    // A typed name; then a cancelled edit, which still makes the proposed folder.
    for (const bool typed : {true, false}) {
      // StartNewFolder opens an editor in the view. Return makes the typed name, and Escape still
      // makes the proposed New Folder.
      list.StartNewFolder();
      auto* editor = list.DetailsView()->findChild<QLineEdit*>();
      QVERIFY(editor != nullptr);
      if (typed) {
        editor->setText(QStringLiteral("made"));
        QTest::keyClick(editor, Qt::Key_Return);
      } else {
        QTest::keyClick(editor, Qt::Key_Escape);
      }
      QVERIFY(WaitListed(list));
    }
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("made"))).isDir());
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("New Folder"))).isDir());
  }

  void deleteGoesToTheTrashUnlessPermanent() {
    // Made inside Home, whose data folder holds the trash that this test inspects.
    QTemporaryDir folder(Home.filePath(QStringLiteral("delete-XXXXXX")));
    WriteFile(folder.filePath(QStringLiteral("keep-in-trash.txt")), "a");
    WriteFile(folder.filePath(QStringLiteral("gone.txt")), "b");
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("delete.ini")).toStdString());
    FileList list(settings);
    QStringList asked;
    FileList::Hooks hooks;
    // Records each question and always confirms, so no dialog is shown.
    hooks.Confirm = [&asked](const QString&, const QString& text) {
      asked.append(text);
      return true;
    };
    list.SetHooks(hooks);
    list.ReadFolder(folder.path());
    QVERIFY(WaitListed(list));
    list.FocusName(QStringLiteral("keep-in-trash.txt"));
    // false sends the focused file to the trash, and true deletes it for good, so only the first
    // file turns up in the trash.
    list.DeleteChosen(false);
    QVERIFY(WaitListed(list));
    list.FocusName(QStringLiteral("gone.txt"));
    list.DeleteChosen(true);
    QVERIFY(WaitListed(list));
    QCOMPARE(asked, (QStringList{"Are you sure you want to delete 'keep-in-trash.txt'",
                                 "Are you sure you want to delete 'gone.txt'"}));
    // After both deletes the folder lists only "..".
    QCOMPARE(Names(list), QStringList{".."});
    const QString trash = Home.filePath(QStringLiteral("data/Trash/files"));
    QVERIFY(QFileInfo::exists(trash + QStringLiteral("/keep-in-trash.txt")));
    QVERIFY(!QFileInfo::exists(trash + QStringLiteral("/gone.txt")));
  }

  void archivesAreEnteredAndLeft() {
    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("set.qob"));
    // Entry names use backslashes as folder separators, and the password makes secret.txt show
    // with the " *" marker.
    qob::test::BuildEntry secret{.Name = "secret.txt", .Data = "hidden"};
    secret.Password = "pw";
    qob::test::BuildArchive(archive.toStdString(), {{.Name = "docs\\a.txt", .Data = "alpha"},
                                                    {.Name = "docs\\sub\\b.txt", .Data = "beta"},
                                                    {.Name = "top.txt", .Data = "top level"},
                                                    secret});
    WriteFile(folder.filePath(QStringLiteral("plain.txt")), "not an archive");
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("archive.ini")).toStdString());
    FileList list(settings);
    list.ReadFolder(folder.path());
    QVERIFY(WaitListed(list));

    // A file that is no archive is handed on to be viewed.
    QSignalSpy view(&list, &FileList::ViewRequested);
    list.FocusName(QStringLiteral("plain.txt"));
    list.OpenFocused();
    QVERIFY(view.wait(10000));
    QVERIFY(!list.InArchive());

    list.FocusName(QStringLiteral("set.qob"));
    list.OpenFocused();
    QVERIFY(WaitListed(list));
    QVERIFY(list.InArchive());
    // Archive mode shows five columns, while disk mode shows four.
    QCOMPARE(list.Model().columnCount(), 5);
    QCOMPARE(Names(list), (QStringList{"..", "docs", "secret.txt *", "top.txt"}));

    list.GoTo(QStringLiteral("docs"));
    QVERIFY(WaitListed(list));
    QCOMPARE(Names(list), (QStringList{"..", "sub", "a.txt"}));
    QCOMPARE(list.ArchiveFolder(), QStringLiteral("docs"));
    list.FocusName(QStringLiteral("a.txt"));
    // ChosenItems gives the item's full stored name, with its folder part and backslash.
    QCOMPARE(list.ChosenItems().front().Name, std::string("docs\\a.txt"));

    list.GoTo(QStringLiteral(".."));
    QVERIFY(WaitListed(list));
    // Going up focuses the folder just left.
    QCOMPARE(list.Model().RowAt(list.FocusedRow()).Name, QStringLiteral("docs"));
    // Up from the archive's root: its folder, with the archive focused.
    list.GoTo(QStringLiteral(".."));
    QVERIFY(WaitListed(list));
    QVERIFY(!list.InArchive());
    QCOMPARE(list.Model().columnCount(), 4);
    QCOMPARE(list.Model().RowAt(list.FocusedRow()).Name, QStringLiteral("set.qob"));
  }

  void bigArchiveArrivesInBatches() {
    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("many.qob"));
    std::vector<qob::test::BuildEntry> entries;
    for (int i = 0; i < 5000; ++i) entries.push_back({.Name = "f" + std::to_string(i) + ".txt", .Data = "x"});
    qob::test::BuildArchive(archive.toStdString(), entries);
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("batches.ini")).toStdString());
    FileList list(settings);
    // Both spies exist before OpenArchive, so no early signal is missed.
    QSignalSpy inserted(&list.Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy opened(&list, &FileList::ArchiveOpened);
    list.OpenArchive(archive);
    QVERIFY(WaitListed(list));
    QCOMPARE(opened.count(), 1);
    // The 5000 entries plus "..".
    QCOMPARE(list.Model().rowCount(), 5001);
    // ".." and three batches of at most LIST_BATCH_SIZE rows: the window ran between them.
    QCOMPARE(inserted.count(), 4);
  }

  void unreadableArchiveIsReported() {
    QTemporaryDir folder;
    WriteFile(folder.filePath(QStringLiteral("fake.qob")), "no archive at all");
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("bad.ini")).toStdString());
    FileList list(settings);
    QSignalSpy opened(&list, &FileList::ArchiveOpened);
    list.OpenArchive(folder.filePath(QStringLiteral("fake.qob")));
    // The second argument of ArchiveOpened carries the open result: unknown type for a file that
    // is no archive, and not readable for a missing file.
    QVERIFY(opened.wait(10000));
    QCOMPARE(opened.front().at(1).toInt(), int(qob::OPEN_UNKNOWN_TYPE));
    list.OpenArchive(folder.filePath(QStringLiteral("missing.qob")));
    QVERIFY(opened.wait(10000));
    // opened.wait waits for a new emission, and back() is the latest one.
    QCOMPARE(opened.back().at(1).toInt(), int(qob::OPEN_NOT_READABLE));
    QVERIFY(!list.InArchive());
  }

  void columnWidthsAreKeptPerMode() {
    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("one.qob"));
    qob::test::BuildArchive(archive.toStdString(), {{.Name = "x.txt", .Data = "x"}});
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("columns.ini")).toStdString());
    {
      FileList list(settings);
      list.ReadFolder(folder.path());
      QVERIFY(WaitListed(list));
      list.DetailsView()->setColumnWidth(0, 311);
      list.OpenArchive(archive);
      QVERIFY(WaitListed(list));
      QCOMPARE(list.DetailsView()->columnWidth(2), 80);  // archive mode's default "Packed"
      list.DetailsView()->setColumnWidth(2, 177);
      list.SetDetailed(false);
      // SaveLayout writes the widths per mode, so disk column 0 and archive column 2 land in
      // separate settings.
      list.SaveLayout();
    }
    QCOMPARE(settings.ReadNumber(qob::SETTING_FILE_COLUMN_WIDTHS[0]), 311u);
    QCOMPARE(settings.ReadNumber(qob::SETTING_ARC_COLUMN_WIDTHS[2]), 177u);
    FileList again(settings);
    // The non-detailed view was stored too, so a new list starts with it and with the saved disk
    // width.
    QVERIFY(!again.Detailed());
    QCOMPARE(again.DetailsView()->columnWidth(0), 311);
  }

 private:
  // Created along with the test object, before initTestCase points HOME and the XDG folders into
  // it.
  QTemporaryDir Home;
};

// This file gets its own main from QTEST_MAIN.
QTEST_MAIN(FileListTest)
#include "test_file_list.moc"
