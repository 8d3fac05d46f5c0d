#include "gui/widgets/status_parts.h"

#include <QLabel>

namespace ambrix {

StatusParts::StatusParts(QWidget* parent) : QStatusBar(parent) {
  Selection = new QLabel(this);
  Selection->setAccessibleName(QStringLiteral("Selection"));
  Total = new QLabel(this);
  Total->setAccessibleName(QStringLiteral("Total"));
  addWidget(Selection, 1);
  addPermanentWidget(Total);
}

void StatusParts::ShowTexts(const QString& selection, const QString& total) {
  Selection->setText(selection);
  Total->setText(total);
}

void StatusParts::ShowBusy(const QString& text) {
  if (text.isEmpty())
    clearMessage();
  else
    showMessage(text);
}

QString StatusParts::SelectionText() const {
  return Selection->text();
}
QString StatusParts::TotalText() const {
  return Total->text();
}

}  // namespace ambrix
