/*
 * Reports an unsupported command as a diagnostic naming the archive and returns the user error
 * code.
 */
#include "formats/interfaces/arc_command.h"

#include "core/operation/exit_code.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

int ArcCommand::NotSupported(const std::string& archiveName) {
  Host.Ui().AddDiagnostic({archiveName, LoadText(TXT_COMMAND_NOT_SUPPORTED), true});
  return EXIT_USER_ERROR;
}

}  // namespace qob
