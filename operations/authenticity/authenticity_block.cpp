#include "operations/authenticity/authenticity_block.h"

namespace qob {

void AddAuthenticityBlock(Operation&, Archive&) {}

}  // namespace qob
