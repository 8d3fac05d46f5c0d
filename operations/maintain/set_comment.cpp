// Setting the archive comment: every listed archive rewritten with the new comment
// block in its header.

#include <optional>

#include "archive/reader/archive.h"
#include "core/file/archive_lock.h"
#include "operations/add/archive_comment_file.h"
#include "operations/add/work_archive.h"
#include "operations/maintain/maintain.h"
#include "operations/maintain/old_blocks.h"
#include "operations/maintain/rewrite_steps.h"

namespace qob {

namespace {

void CommentOne(Operation& op, const std::string& name, const CommentBlock& comment) {
  ArchiveLock held;
  Archive old(op);
  const int refused = OpenForChange(op, old, held, name, ALLOW_FIRST_VOLUME);
  if (refused != EXIT_SUCCESS_CODE) {
    op.RaiseExitCode(refused);
    return;
  }
  const std::vector<OldBlock> blocks = ListOldBlocks(op, old);
  const FinishingBlocks finishing = RewriteFinishing(op, old, blocks, op.Cmd.RecoverySectors);
  Archive work(op);
  CreateWorkArchive(op, work, old.Name(), false);
  work.CopyHead(&old, &comment);
  ForEachKeptBlock(
      blocks, [](const OldBlock&) { return true; },
      [&](const OldBlock& block) { CopyBlockAsItIs(op, old, work, block); });
  ReplaceWithWorkArchive(op, work, old, finishing);
  op.Progress().CountDone(comment.UnpSize);
}

}  // namespace

void SetArchiveComment(Operation& op) {
  // No comment file at all removes the comment, as a switch that names none does.
  const std::string commentSwitch = op.Cmd.CommentFile.empty() ? std::string("z") : op.Cmd.CommentFile;
  // A comment file that cannot be read leaves every archive's comment as it is: there
  // is nothing to rewrite them for.
  const std::optional<CommentBlock> comment = CommentFromSwitch(op, commentSwitch);
  if (!comment) return;
  for (const std::string& name : CommandArchives(op.Cmd)) {
    op.CheckUserBreak();
    try {
      CommentOne(op, name, *comment);
    } catch (const OperationStopped& stop) {
      // A broken archive ends its own rewrite, not the others'; a user break, a full
      // disk or a lack of memory would end them all the same.
      const int code = stop.ExitCode();
      if (code == EXIT_USER_BREAK || code == EXIT_WRITE || code == EXIT_MEMORY) throw;
      op.RaiseExitCode(stop.ExitCode());
    }
  }
}

}  // namespace qob
