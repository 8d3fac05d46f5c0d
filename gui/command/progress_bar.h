#pragma once
// The command window's bar: the processed part from the left edge over the dark
// remainder and, on the add window's overall bar, the packed output as a second part
// inside the processed one, so that the user sees how well the data packs. Drawn from
// the platform palette, so that dark themes work.

#include <QWidget>

namespace ambrix {

class ProgressBar : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressBar(QWidget* parent);

  // Percentages 0 to 100; packed is kept within the processed part.
  void SetPercent(int percent, int packedPercent = 0);
  int Percent() const { return Processed; }
  int PackedPercent() const { return Packed; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int Processed = 0;
  int Packed = 0;
};

}  // namespace ambrix
