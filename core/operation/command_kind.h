#pragma once
// The commands an operation can be asked to run. The command line names them by letters
// (cli/command_line/commands.h); the core and the front ends compare kinds, never
// letters.

namespace qob {

enum class CommandKind {
  Add,               // A
  Freshen,           // F: add, replacing only files already in the archive
  Update,            // U: add new files and newer versions
  Move,              // M: add, then delete the added files from disk
  Extract,           // E: without paths
  ExtractWithPaths,  // X
  Test,              // T
  Print,             // P: the entries' data to standard output
  Delete,            // D
  Comment,           // C: from the -z file, or typed in
  WriteComment,      // CW: the archive comment into the file named by the first file argument
  Lock,              // K
  Repair,            // R
  RecoveryRecord,    // RR, RR<1..8>
  Sfx,               // S, S<module>
};

}  // namespace qob
