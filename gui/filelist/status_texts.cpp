#include "gui/filelist/status_texts.h"

#include <QLocale>

#include "core/resources/texts.h"

namespace ambrix {

namespace {

QString Text(int id) {
  return QString::fromStdString(qob::LoadText(id));
}

QString Formatted(int id, const QString& number, int count) {
  const std::string utf8 = number.toStdString();
  return QString::fromStdString(
      qob::FormatText(qob::LoadText(id), {qob::TextArg(utf8), qob::TextArg(count)}));
}

}  // namespace

QString CountsText(int leadTextId, const RowCounts& counts) {
  if (counts.Folders == 0 && counts.Files == 0) return {};
  QString text = Text(leadTextId) + ' ';
  if (counts.Folders > 0)
    text += QStringLiteral("%1 %2 ").arg(counts.Folders).arg(Text(counts.Folders == 1 ? 424 : 425));
  if (counts.Folders > 0 && counts.Files > 0) text += Text(423) + ' ';
  if (counts.Files > 0) {
    const QString bytes = QLocale().toString(static_cast<qulonglong>(counts.FileBytes));
    text += Formatted(counts.Files == 1 ? 421 : 422, bytes, counts.Files);
  }
  return text.trimmed();
}

}  // namespace ambrix
