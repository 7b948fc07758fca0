// The shared-memory prefix of this test process (see ShmTestPrefix.cpp).
#pragma once

#include <string>

std::string ShmTestPrefix();
