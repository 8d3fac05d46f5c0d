/*
 * Keeps two clamped percentages and repaints only when one of them changes. The paint fills the
 * dark track, then the processed width, then the packed width in a darker shade over the processed
 * part's left end.
 */
#include "gui/command/progress_bar.h"

#include <QPainter>
#include <algorithm>

namespace ambrix {

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressBar::SetPercent(int percent, int packedPercent) {
  percent = std::clamp(percent, 0, 100);
  // Clamped against the already clamped percent, so SetPercent(40, 70) stores 40 and 40.
  packedPercent = std::clamp(packedPercent, 0, percent);
  // Repeated samples with the same values cause no repaint.
  if (percent == Processed && packedPercent == Packed) return;
  Processed = percent;
  Packed = packedPercent;
  update();
}

QSize ProgressBar::sizeHint() const {
  return {300, fontMetrics().height() + 4};
}

void ProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = rect().adjusted(0, 0, -1, -1);
  const QPalette& colors = palette();
  painter.fillRect(area, colors.color(QPalette::Dark));
  // Widths come from an area one pixel smaller than the widget, so that the frame fits. A
  // 201-pixel widget at 50 % with 30 % packed fills 100 and 60 pixels.
  const int processed = area.width() * Processed / 100;
  const int packed = std::min(processed, area.width() * Packed / 100);
  if (processed > 0)
    painter.fillRect(QRect(area.left(), area.top(), processed, area.height()),
                     colors.color(QPalette::Highlight));
  if (packed > 0)
    painter.fillRect(QRect(area.left(), area.top(), packed, area.height()),
                     colors.color(QPalette::Highlight).darker(140));
  painter.setPen(colors.color(QPalette::Shadow));
  painter.drawRect(area);
}

}  // namespace ambrix
