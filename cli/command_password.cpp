#include "cli/command_password.h"

#include <optional>
#include <string>

#include "core/operation/command_data.h"
#include "core/operation/exit_code.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

// The typed copies are wiped as the command data's password is, not only dropped.
void Wipe(std::optional<std::string>& text) {
  if (!text) return;
  text->resize(text->capacity());
  volatile char* bytes = text->data();
  for (std::size_t i = 0; i < text->size(); ++i) bytes[i] = 0;
  text.reset();
}

int Refuse(ConsoleUi& ui, int text) {
  ui.AddDiagnostic({std::string(), LoadText(text), true});
  return EXIT_USER_ERROR;
}

}  // namespace

int AskCommandPassword(CommandLineRecord& record, ConsoleUi& ui, bool newData) {
  if (!record.AskPassword) return EXIT_SUCCESS_CODE;
  std::optional<std::string> typed = ui.ShowPasswordDialog(record.ArchiveName);
  // An empty password would write the data unencrypted, or find nothing to decrypt with.
  if (!typed || typed->empty()) return Refuse(ui, TXT_NO_PASSWORD_GIVEN);
  if (typed->size() > MAX_PASSWORD_LENGTH) {
    Wipe(typed);
    return Refuse(ui, TXT_PASSWORD_TOO_LONG);
  }
  if (newData && ui.InputIsTerminal()) {
    std::optional<std::string> again = ui.ConfirmPassword();
    const bool same = again == typed;
    Wipe(again);
    if (!same) {
      Wipe(typed);
      return Refuse(ui, TXT_PASSWORDS_DO_NOT_MATCH);
    }
  }
  record.Password = *typed;
  Wipe(typed);
  return EXIT_SUCCESS_CODE;
}

}  // namespace qob
