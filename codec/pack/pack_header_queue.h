#pragma once
// The block coder's view of the add operation's queue of pending file headers. Commands
// of several files of a solid group can wait in one block; when the coder reaches a
// file's boundary in the packed output it has written out everything before it, and tells
// the queue, which writes or finishes that file's header at the right place of the
// archive.

namespace qob {

class PackHeaderQueue {
public:
  virtual ~PackHeaderQueue() = default;

  // The coded data reaches the start of the next queued file: its header goes here,
  // before any of its packed bytes.
  virtual void StartFile() = 0;
  // The packed data of the current file is complete (byte-aligned and written out).
  virtual void FinishFile() = 0;
  // A block has been encoded: headers that wait for no more data may be written out.
  virtual void BlockEncoded() = 0;
};

}  // namespace qob
