#pragma once
// The question asked before chosen items are deleted: "Are you sure you want to delete
// 'name'" for one item, else the counts of files and folders.

#include <QString>

#include "gui/filelist/status_texts.h"

namespace ambrix {

// Empty when nothing is chosen (then nothing is asked and nothing deleted).
QString DeleteQuestion(const RowCounts& chosen, const QString& singleName);

}  // namespace ambrix
