// The engine's link to the manager through libmidiplx, the manager service's client library.
#pragma once
#include "engine/manager_link.h"

#include <memory>

namespace virella {

std::unique_ptr<ManagerLink> make_midiplx_link();

} // namespace virella
