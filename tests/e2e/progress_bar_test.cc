// The command line's progress bar on a terminal narrower than it: the line
// is fitted to the width and never wraps onto the next row.
#include <gtest/gtest.h>

#include <string>

#include "e2e/box_trace.h"
#include "e2e/vterm_session.h"
#include "support/scratch_dir.h"

namespace {

TEST(ProgressBar, FitsANarrowTerminal) {
  for (int cols : {40, 26}) {
    SCOPED_TRACE(cols);
    ScratchDir dir;
    write_slow_words_obj(dir.path("prog.obj"));
    SessionOptions o;
    o.cwd = dir.dir();
    o.cols = cols;
    o.args = {"program", "prog.obj"};
    o.stderr_to_terminal = true;
    o.env = {{"PIC8PROG_LPT1", slow_sim("file=" + dir.path("chip.txt"))}};
    VtermSession s(o);
    ASSERT_TRUE(s.wait_for_text("programming [")) << s.screen_dump();
    ASSERT_TRUE(s.wait_for_text("%")) << s.screen_dump();
    // The bar's row holds the whole line, its last column free; nothing of
    // it spilled onto the row below.
    std::string row = s.row_text(0);
    EXPECT_NE(row.find('%'), std::string::npos) << s.screen_dump();
    EXPECT_EQ(row.back(), ' ') << s.screen_dump();
    EXPECT_EQ(s.row_text(1).find_first_not_of(' '), std::string::npos) << s.screen_dump();
    ExitResult r = s.wait_exit(20000);
    EXPECT_EQ(r.status, 0) << s.screen_dump();
  }
}

}  // namespace
