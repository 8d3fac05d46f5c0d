/*
 * Builds the file list's status-bar counts and the address box's line for an open archive. Both
 * load texts by number and fill them through FormatText, and they write sizes with the default
 * QLocale's digit grouping.
 */
#include "gui/filelist/status_texts.h"

#include <QLocale>
#include <QStringList>

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "formats/interfaces/archive_types.h"

namespace ambrix {

namespace {

enum TextNumber { TEXT_UNPACKED_SIZE = 965, TEXT_AUTHENTICITY = 966 };

QString Text(int id) {
  return QString::fromStdString(qob::LoadText(id));
}

// Fills a numbered text with a size already formatted as text and a count, passed in that order.
QString Formatted(int id, const QString& number, int count) {
  const std::string utf8 = number.toStdString();
  return QString::fromStdString(
      qob::FormatText(qob::LoadText(id), {qob::TextArg(utf8), qob::TextArg(count)}));
}

}  // namespace

QString CountsText(int leadTextId, const RowCounts& counts) {
  // When nothing is counted the result is an empty text, not a lone lead word.
  if (counts.Folders == 0 && counts.Files == 0) return {};
  QString text = Text(leadTextId) + ' ';
  // The count picks text 424 for a single folder and 425 for more; the joining text 423 goes in
  // only when both folders and files are counted.
  if (counts.Folders > 0)
    text += QStringLiteral("%1 %2 ").arg(counts.Folders).arg(Text(counts.Folders == 1 ? 424 : 425));
  if (counts.Folders > 0 && counts.Files > 0) text += Text(423) + ' ';
  if (counts.Files > 0) {
    // Example: 2 files of 1234 bytes in all, in an English locale, make the size "1,234", and text
    // 422 is filled with it and 2.
    const QString bytes = QLocale().toString(static_cast<qulonglong>(counts.FileBytes));
    text += Formatted(counts.Files == 1 ? 421 : 422, bytes, counts.Files);
  }
  // trimmed removes the space left after the last part.
  return text.trimmed();
}

QString ArchiveLine(const QString& fileName, const QString& folderInside, const qob::ArchiveInfo& info) {
  // Example: "a.qob" with the folder "docs\sub" gives "a.qob/docs/sub".
  QString where = fileName;
  // The folder inside is written as the rest of a Linux desktop writes paths.
  if (!folderInside.isEmpty()) where += '/' + QString(folderInside).replace('\\', '/');
  // The kind words are joined with spaces: the solid word when solid, SFX when the SFX offset is
  // above 0, the type's name, and then the volume word or the archive word.
  QStringList kind;
  if (info.Solid) kind.append(Text(int{qob::TXT_KIND_SOLID}));
  if (info.SfxOffset > 0) kind.append(QStringLiteral("SFX"));
  kind.append(QString::fromStdString(info.TypeName));
  kind.append(Text(int{info.Volume ? qob::TXT_KIND_VOLUME : qob::TXT_KIND_ARCHIVE}));
  const std::string bytes = QLocale().toString(static_cast<qulonglong>(info.Unpacked)).toStdString();
  const std::string size = qob::FormatText(qob::LoadText(TEXT_UNPACKED_SIZE), {qob::TextArg(bytes)});
  const std::string first = where.toStdString();
  const std::string second = kind.join(' ').toStdString();
  // The archive line's text takes three arguments: the place, the kind words and the filled
  // unpacked-size text.
  QString line = QString::fromStdString(qob::FormatText(
      qob::LoadText(qob::TXT_ARCHIVE_LINE), {qob::TextArg(first), qob::TextArg(second), qob::TextArg(size)}));
  if (info.Authenticity) line += QStringLiteral(", ") + Text(TEXT_AUTHENTICITY);
  return line;
}

}  // namespace ambrix
