// The pic8prog-trace binary: the listing of a file, a VCD beside it, and a
// line it cannot read named by file and line number.
#include <gtest/gtest.h>

#include "trace/trace_fixture.h"

namespace {

class CommandLineTest : public TraceTest {};

TEST_F(CommandLineTest, ListsATraceAndWritesItsVcd) {
  write_file("t",
             "# LPT1, written by hand\n10 out 378 FF\n20 out 378 F7\n30 in 379 7F\n"
             "40 out 378 FF\n");
  std::string out, err;
  ASSERT_EQ(run_decoder(path("t") + " --vcd " + path("t.vcd"), &out, &err), 0) << err;
  EXPECT_EQ(out,
            "        20  378  VDD on\n        30  378  sense high\n        40  378  VDD off\n");
  EXPECT_EQ(err, "");
  EXPECT_NE(read_file(path("t.vcd")).find("$timescale 1ns $end"), std::string::npos);
  ASSERT_EQ(run_decoder("--ignore-times " + path("t"), &out, &err), 0) << err;
  EXPECT_EQ(out, "378  VDD on\n378  sense high\n378  VDD off\n");
  // A VCD that cannot be written fails before the listing.
  EXPECT_EQ(run_decoder(path("t") + " --vcd " + path("nodir/t.vcd"), &out, &err), 1);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("cannot write the VCD"), std::string::npos) << err;
}

TEST_F(CommandLineTest, NamesTheLineItCannotRead) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"10 out 378 FF\n20 out 378 F7\n30 in 379\n",
       ":3: cannot read \"30 in 379\": expected four fields: microseconds, out or in, port, "
       "byte\n"},
      {"10 out 378 FF\n\n5 out 378 F7\n",
       ":3: cannot read \"5 out 378 F7\": the time goes back from 10 us\n"},
      {"10 out 378 FG\n",
       ":1: cannot read \"10 out 378 FG\": the byte is not one or two hex digits\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_file("bad", c.text);
    std::string out, err;
    EXPECT_EQ(run_decoder(path("bad"), &out, &err), 1);
    EXPECT_EQ(err, path("bad") + c.message);
    EXPECT_EQ(out, "");
  }
}

TEST_F(CommandLineTest, VersionHelpAndBadCommandLines) {
  std::string out, err;
  EXPECT_EQ(run_decoder("--version", &out, &err), 0);
  EXPECT_EQ(out, "pic8prog-trace " PIC8PROG_VERSION "\n");
  EXPECT_EQ(run_decoder("--help", &out, &err), 0);
  EXPECT_EQ(out.rfind("usage: pic8prog-trace [OPTIONS] TRACE\n", 0), 0u) << out;

  const char* const bad[] = {"", "--vcd", "--frobnicate t", "-d 16f84 t", "a b"};
  for (const char* args : bad) {
    SCOPED_TRACE(args);
    EXPECT_EQ(run_decoder(args, &out, &err), 2);
    EXPECT_NE(err.find("Try 'pic8prog-trace --help'."), std::string::npos) << err;
  }
  EXPECT_EQ(run_decoder(path("missing"), &out, &err), 1);
  EXPECT_EQ(err, "pic8prog-trace: " + path("missing") + ": No such file or directory\n");
}

// Options as getopt_long takes them: values attached or separate, options
// after the trace, "--" ending them.
TEST_F(CommandLineTest, TakesOptionsInEveryFormOfGetoptLong) {
  write_file("t", "10 out 378 FF\n");
  const std::string t = path("t");
  const struct {
    std::string args;
    int status;
    const char* message;  // in standard error
  } cases[] = {
      {"-dx " + t, 2, "unknown device 'x'"},
      {"-d x " + t, 2, "unknown device 'x'"},
      {"--device=x " + t, 2, "unknown device 'x'"},
      {t + " --device x", 2, "unknown device 'x'"},
      {"-d12c509 " + t, 0, ""},
      {"-d 12CE518 " + t, 0, ""},
      {"--device=pic12c509a " + t, 0, ""},
      {t + " --device=pic12C508 --vcd=" + path("t.vcd"), 0, ""},
      {"-d 12c509 -- " + t, 0, ""},
      {"-- --device=x", 1, "--device=x: No such file or directory"},
      {"-Vx", 0, ""},
      {"-x " + t, 2, "unknown option '-x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out, err;
    EXPECT_EQ(run_decoder(c.args, &out, &err), c.status);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

// --check: 0 for the program's own run, 1 with each broken rule named by its
// line, 2 for a trace it cannot read or a bad command line.
TEST_F(CommandLineTest, CheckNamesEachBrokenRuleByItsLine) {
  std::size_t accesses = trace_one_location().size();
  std::string out, err;
  EXPECT_EQ(run_decoder("--check " + path("trace"), &out, &err), 0) << out << err;
  EXPECT_EQ(out, path("trace") + ": no rule broken in " + std::to_string(accesses) + " accesses\n");

  write_file("bad", "# VPP first\n10 out 378 FE\n\n20 out 378 FA\n");
  EXPECT_EQ(run_decoder("--check " + path("bad"), &out, &err), 1) << err;
  EXPECT_EQ(out, path("bad") +
                     ":4: 378: VPP raised while VDD is off (wants: VDD on before VPP rises)\n" +
                     path("bad") + ": 1 rule broken\n");

  write_file("back", "10 out 378 FF\n5 out 378 F7\n");
  EXPECT_EQ(run_decoder("--check " + path("back"), &out, &err), 2);
  EXPECT_EQ(err,
            path("back") + ":2: cannot read \"5 out 378 F7\": the time goes back from 10 us\n");
  EXPECT_EQ(run_decoder("--check " + path("missing"), &out, &err), 2);
  EXPECT_EQ(run_decoder("--check --vcd " + path("v") + " " + path("bad"), &out, &err), 2);
  EXPECT_NE(err.find("Try 'pic8prog-trace --help'."), std::string::npos) << err;
}

// --check --algorithm maker: the one location programmed by hand had one
// attempt and no over-programming, which the maker's method calls too few;
// the classic rules find nothing.
TEST_F(CommandLineTest, CheckJudgesByTheAlgorithmAskedFor) {
  trace_one_location();
  std::string out, err;
  EXPECT_EQ(run_decoder("--check --algorithm maker " + path("trace"), &out, &err), 1) << err;
  EXPECT_NE(out.find(": 378: 0 over-programming pulses at 0x000 after 1 attempt, fewer than 11 x "
                     "1 (wants: K x N further pulses after the word read back right at "
                     "attempt N)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(": 1 rule broken\n"), std::string::npos) << out;
  EXPECT_EQ(run_decoder("--check --algorithm=classic " + path("trace"), &out, &err), 0) << out;
  EXPECT_EQ(run_decoder("--check --algorithm maker --overprogram 3 " + path("trace"), &out, &err),
            1);
  EXPECT_NE(out.find("fewer than 3 x 1"), std::string::npos) << out;

  const struct {
    std::string args;
    const char* message;
  } bad[] = {
      {"--check --algorithm fast " + path("trace"), "unknown algorithm 'fast' (classic or maker)"},
      {"--algorithm maker " + path("trace"), "--algorithm and --overprogram go with --check"},
      {"--check --overprogram 3 " + path("trace"), "--overprogram goes with --algorithm maker"},
      {"--check --algorithm maker --overprogram 31 " + path("trace"),
       "--overprogram takes a whole number from 1 to 30, not '31'"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run_decoder(c.args, &out, &err), 2);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

}  // namespace
