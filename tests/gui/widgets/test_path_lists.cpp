// The history and favorites as the settings keep them, and the organizer's moves.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/settings/settings_store.h"
#include "core/settings/settings_table.h"
#include "gui/widgets/favorites_order.h"
#include "gui/widgets/path_list.h"

using namespace ambrix;

class PathListTest : public QObject {
  Q_OBJECT

 private slots:
  // Seventeen archives go in against a cap of sixteen, so a0 is pushed out: the newest, a16, ends
  // first and a1 ends last.
  void historyKeepsTheNewestSixteenOnceEach() {
    QTemporaryDir home;
    const qob::SettingsStore settings(home.filePath("history.ini").toStdString());
    const PathList history(settings, PathList::Kind::History);
    QStringList archives;
    // Each archive is created on disk so that DropMissing later removes only the one deleted on
    // purpose.
    for (int i = 0; i < 17; ++i) {
      archives.append(home.filePath(QStringLiteral("a%1.qob").arg(i)));
      QFile(archives.back()).open(QIODevice::WriteOnly);
      history.Add(archives.back());
    }
    // The seventeenth pushed the first out; reopening one moves it to the top.
    QStringList entries = history.Entries();
    QCOMPARE(entries.size(), 16);
    QCOMPARE(entries.front(), archives[16]);
    QCOMPARE(entries.back(), archives[1]);
    // Adding a5 again moves it to the front rather than duplicating it, so the size stays 16 and
    // a16 drops to second.
    history.Add(archives[5]);
    entries = history.Entries();
    QCOMPARE(entries.size(), 16);
    QCOMPARE(entries.mid(0, 2), (QStringList{archives[5], archives[16]}));
    QCOMPARE(entries.count(archives[5]), 1);
    // An archive deleted since leaves at the next rebuild, and the list has no hole.
    QFile::remove(archives[16]);
    // Before the drop the order is a5, a16, a15 and onward; removing a16 closes the gap, so
    // settings key "1" now holds a15, and with fifteen entries on keys "0" to "14" there is no key
    // "15".
    history.DropMissing();
    entries = history.Entries();
    QCOMPARE(entries.size(), 15);
    QVERIFY(!entries.contains(archives[16]));
    QCOMPARE(QString::fromStdString(settings.ReadText(qob::SECTION_ARC_HISTORY, "1")), archives[15]);
    QVERIFY(!settings.FindText(qob::SECTION_ARC_HISTORY, "15").has_value());
  }

  void favoritesKeepTheUsersOrder() {
    QTemporaryDir home;
    const qob::SettingsStore settings(home.filePath("favorites.ini").toStdString());
    const PathList favorites(settings, PathList::Kind::Favorites);
    favorites.Add("/data/b");
    favorites.Add("/data/a");
    // Unlike history, adding an existing favorite leaves it where it is instead of moving it to
    // the front.
    favorites.Add("/data/b");
    QCOMPARE(favorites.Entries(), (QStringList{"/data/b", "/data/a"}));
    // Linux tells names apart by case, so another case is another favorite.
    favorites.Add("/data/A");
    QCOMPARE(favorites.Entries().size(), 3);
    // A shorter list stored leaves nothing of the longer one behind.
    favorites.Store({"/data/a"});
    QCOMPARE(favorites.Entries(), QStringList{"/data/a"});
    QVERIFY(!settings.FindText(qob::SECTION_FAVORITES, "1").has_value());
    // An empty value ends the list, as a hand-edited file may have it.
    settings.WriteText(qob::SECTION_FAVORITES, "1", "");
    settings.WriteText(qob::SECTION_FAVORITES, "2", "/after/the/gap");
    QCOMPARE(favorites.Entries(), QStringList{"/data/a"});
  }

  void menuTextsNumberTheFirstTenFavorites() {
    QTemporaryDir home;
    const qob::SettingsStore settings(home.filePath("menu.ini").toStdString());
    const PathList favorites(settings, PathList::Kind::Favorites);
    const PathList history(settings, PathList::Kind::History);
    // Favorites at indexes 0 to 8 get the mnemonics &1 to &9, and index 9 gets &0. From index 10
    // on, five spaces keep the paths aligned, and a literal & is doubled so it is not read as a
    // mnemonic. History entries get the bare path.
    QCOMPARE(favorites.MenuText(0, "/a"), QStringLiteral("&1   /a"));
    QCOMPARE(favorites.MenuText(9, "/a"), QStringLiteral("&0   /a"));
    QCOMPARE(favorites.MenuText(10, "/a"), QStringLiteral("     /a"));
    QCOMPARE(favorites.MenuText(0, "/R&D"), QStringLiteral("&1   /R&&D"));
    QCOMPARE(history.MenuText(3, "/x.qob"), QStringLiteral("/x.qob"));
    // The path is 6 + 100 + 8 = 114 characters. Shortened cuts it to 80 by keeping its head and
    // tail around "...".
    const QString deep = "/home/" + QString(100, 'd') + "/end.qob";
    const QString shown = PathList::Shortened(deep);
    QCOMPARE(shown.size(), 80);
    QVERIFY(shown.startsWith("/home/..."));
    QVERIFY(shown.endsWith("d/end.qob"));
  }

  void organizerMovesSelectedBlocks() {
    struct Case {
      const char* name;
      bool up;
      QList<int> selected;
      QStringList after;
      QList<int> selectedAfter;
    };
    const QStringList start{"a", "b", "c", "d"};
    const Case cases[] = {
        {"the first stays first", true, {0}, start, {0}},
        {"a block moves up as one", true, {1, 2}, {"b", "c", "a", "d"}, {0, 1}},
        {"a block at the top stays", true, {0, 1}, start, {0, 1}},
        {"apart, each moves", true, {1, 3}, {"b", "a", "d", "c"}, {0, 2}},
        {"the last stays last", false, {3}, start, {3}},
        {"a block moves down in its order", false, {1, 2}, {"a", "d", "b", "c"}, {2, 3}},
        {"a block at the bottom stays", false, {2, 3}, start, {2, 3}},
    };
    // Each case starts from a fresh copy of start, so no case sees another's moves.
    for (const Case& c : cases) {
      QStringList list = start;
      const QList<int> selected =
          c.up ? MoveFavoritesUp(list, c.selected) : MoveFavoritesDown(list, c.selected);
      QVERIFY2(list == c.after, c.name);
      QVERIFY2(selected == c.selectedAfter, c.name);
    }
    QStringList list = start;
    // Deleting b and d leaves a and c, and the call returns 1. Deleting every entry returns -1.
    QCOMPARE(DeleteFavorites(list, {1, 3}, 3), 1);
    QCOMPARE(list, (QStringList{"a", "c"}));
    QCOMPARE(DeleteFavorites(list, {0, 1}, 0), -1);
    QVERIFY(list.isEmpty());
  }
};

// QTEST_MAIN supplies main, and the .moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(PathListTest)
#include "test_path_lists.moc"
