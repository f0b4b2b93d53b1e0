// Start-up's dialog, questions and error boxes, shown by the program whose call started the
// manager: forwarded over that program's connection. Without one (a start-up the service ran
// itself), they go to the service's standard error.
#pragma once
#include "midiplx/core.h"

#include <memory>

namespace midiplx::service {
std::unique_ptr<Presenter> make_forwarding_presenter(int ask_timeout_ms);
}
