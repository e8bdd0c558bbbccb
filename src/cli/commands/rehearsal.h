#pragma once
#include "cli/options/cli_options.h"
#include "programmer/link.h"

// pic8prog --rehearse program FILE: the whole of Program on the real port,
// VPP never switched on, the answers of a simulated blank chip of o.device,
// then a judgement of the run's own timing, and with --algorithm maker of
// the maker's method as well.

// Puts the rehearsal on o.lpt, takes the port (a ppdev node is claimed) and
// clears the record of the watch. ExitOk, or ExitNoBox with the reason said
// when there is no port to rehearse on.
int start_rehearsal(const Options& o);

// The watch on the link's delays that the rehearsal's device job runs with.
const LinkDelayWatch* rehearsal_watch();

// Says on standard error how the timing went: every
// delay measured on the ports' clock against its minimum, the simulated
// chip's broken rules, the longest programming pulse and the delays that the
// scheduler stretched past 1 ms. ExitOk when every minimum was met and no
// rule was broken, ExitChipFailed otherwise.
int end_rehearsal(const Options& o);
