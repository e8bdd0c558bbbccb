#pragma once
#include <cstdint>
#include <functional>

// A box of the test's own on LPT lpt: its status register is status(the last
// byte written to the data register); for sense lines that do not follow VDD
// and data bits the simulated chip would never send.
void ports_test_attach_fake(int lpt, std::function<std::uint8_t(std::uint8_t)> status);
