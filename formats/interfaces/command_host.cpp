#include "formats/interfaces/command_host.h"

namespace qob {

void CommandHost::RequestBreak() noexcept {
  Break.store(true);
  if (Operation* op = Running.load()) op->UserBreak.store(true);
}

CommandHost::RunningOperation::RunningOperation(CommandHost& host, Operation& op)
    : Host(host), Previous(host.Running.exchange(&op)) {
  if (Host.Break.load()) op.UserBreak.store(true);
}

CommandHost::RunningOperation::~RunningOperation() {
  Host.Running.store(Previous);
}

}  // namespace qob
