/*
 * Builds the delete confirmation from loaded texts. One chosen item is named in quotes. More items
 * are counted as files and folders, each with its singular or plural word, and the two counts are
 * joined by " and " when both are present.
 */
#include "gui/filelist/delete_question.h"

#include "core/resources/texts.h"

namespace ambrix {

namespace {

enum TextNumber {
  TEXT_ARE_YOU_SURE = 591,
  TEXT_FOLDER = 592,
  TEXT_FOLDERS = 593,
  TEXT_FILE = 594,
  TEXT_FILES = 595
};

QString Text(int id) {
  return QString::fromStdString(qob::LoadText(id));
}

// The singular text is taken only for exactly one; for example, 2 gives "2 " followed by the
// plural text.
QString Count(int count, int one, int many) {
  return QStringLiteral("%1 %2").arg(count).arg(Text(count == 1 ? one : many));
}

}  // namespace

QString DeleteQuestion(const RowCounts& chosen, const QString& singleName) {
  const int total = chosen.Files + chosen.Folders;
  if (total == 0) return {};
  QString text = Text(TEXT_ARE_YOU_SURE) + ' ';
  if (total == 1) return text + QStringLiteral("'%1'").arg(singleName);
  if (chosen.Files > 0) text += Count(chosen.Files, TEXT_FILE, TEXT_FILES);
  if (chosen.Files > 0 && chosen.Folders > 0) text += QStringLiteral(" and ");
  if (chosen.Folders > 0) text += Count(chosen.Folders, TEXT_FOLDER, TEXT_FOLDERS);
  return text;
}

}  // namespace ambrix
