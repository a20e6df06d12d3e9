// The shared test host under the name the platform and keyboard tests have always used.
#pragma once

#include "support/fake_host.h"

namespace vellumar {

using test_support::FakeHost;

}  // namespace vellumar
