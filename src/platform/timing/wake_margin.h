#pragma once
#include <cstdint>

// How long before the end of a long wait its sleep should end, learnt from
// how late this machine's sleeps wake. The spin after a sleep ends the wait
// on time however late or early the margin is: a margin too small makes a
// wait longer than it asked (the sleep overran its end), one too large
// spends the processor. So each margin follows, step by step, the lateness
// that 9 in 10 sleeps stay within: 1 us up after a sleep that woke later
// than the margin, a ninth of that down after one that did not. One
// margin per class of wait length (below 200 us, below 2 ms, longer): a
// longer sleep lets the processor idle deeper and wakes later.

constexpr std::uint64_t WakeMarginStartNs = 25000;  // what a run starts from
constexpr std::uint64_t WakeMarginLeastNs = 2000;
constexpr std::uint64_t WakeMarginMostNs = 100000;
constexpr std::uint64_t WakeMarginUpNs = 1000;
constexpr std::uint64_t WakeMarginDownNs = WakeMarginUpNs / 9;
constexpr int WakeMarginClasses = 3;

struct WakeMargins {
  std::uint64_t ns[WakeMarginClasses] = {WakeMarginStartNs, WakeMarginStartNs, WakeMarginStartNs};
};

// The margin for a wait of wait_ns.
std::uint64_t wake_margin(const WakeMargins& margins, std::uint64_t wait_ns);
// A sleep for a wait of wait_ns woke late_ns past the end it asked for.
void wake_margin_learn(WakeMargins* margins, std::uint64_t wait_ns, std::uint64_t late_ns);
