// The child-process helper under the name the driver tests and benchmarks use.
#pragma once
#include "testing/child_process.h"

namespace drivers_test {
using virella::test::ChildProcess;
} // namespace drivers_test
