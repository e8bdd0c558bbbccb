// The command line's options: taken anywhere on the line, names in any case,
// refusals that name the option as it was typed, and the one table that
// getopt, --help and the completions read.
#include "cli/options/cli_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/options/cli_option_table.h"
#include "model/config_names.h"
#include "model/device_image.h"
#include "programmer/pulse_rules.h"

namespace {

struct Parsed {
  int status = -1;
  Options options;
  std::string stderr_text;
};

Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "pic8prog");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Parsed p;
  bool done = false;
  testing::internal::CaptureStderr();
  p.status = parse_command_line(static_cast<int>(args.size()), argv.data(), &p.options, &done);
  p.stderr_text = testing::internal::GetCapturedStderr();
  return p;
}

TEST(CliOptions, OptionsAnywhereAndNamesInAnyCase) {
  Parsed p = parse({"program", "out.hex", "--add", "-p", "LPT2", "-d", "PIC12C509", "--id=5a3C"});
  ASSERT_EQ(p.status, 0) << p.stderr_text;
  EXPECT_EQ(p.options.command, "program");
  EXPECT_EQ(p.options.file, "out.hex");
  EXPECT_TRUE(p.options.add);
  EXPECT_EQ(p.options.lpt, 2);
  EXPECT_EQ(p.options.device->words, 1024);
  EXPECT_EQ(p.options.id[0], 5);
  EXPECT_EQ(p.options.id[3], 0xC);

  // After -- a word that looks like an option is the file.
  p = parse({"program", "--", "-odd.hex"});
  ASSERT_EQ(p.status, 0) << p.stderr_text;
  EXPECT_EQ(p.options.file, "-odd.hex");

  p = parse({"ports", "--test", "--json", "--progress=NONE"});
  ASSERT_EQ(p.status, 0) << p.stderr_text;
  EXPECT_TRUE(p.options.port_test);
  EXPECT_TRUE(p.options.json);
  EXPECT_EQ(p.options.progress, ProgressStyle::None);
}

TEST(CliOptions, RefusalsNameTheOptionAsTyped) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--quiet=1", "blank"}, "option '--quiet' takes no value"},
      {{"--forc=yes", "blank"}, "option '--forc' takes no value"},
      {{"--frob=1", "blank"}, "unknown option '--frob'"},
      {{"--c=1", "blank"}, "ambiguous option '--c' (--config, --cp)"},
      {{"-x", "blank"}, "unknown option '-x'"},
      {{"blank", "--conf"}, "option '--conf' needs a value"},
      {{"blank", "-d"}, "option '-d' needs a value"},
      {{"--wd=maybe", "blank"}, "--wd takes on or off, not 'maybe'"},
      {{"--slow", "0", "blank"}, "--slow takes a whole number from 1 to 100, not '0'"},
      {{"--algorithm", "fast", "program", "f"}, "--algorithm takes classic or maker, not 'fast'"},
      {{"--overprogram=0", "program", "f"}, "--overprogram takes a whole number from 1 to 30"},
      {{"--overprogram", "31", "program", "f"}, "--overprogram takes a whole number from 1 to 30"},
      {{"--id", "0x12", "blank"}, "--id takes exactly four hex digits, not '0x12'"},
      {{"--id", "123", "blank"}, "--id takes exactly four hex digits, not '123'"},
      {{"--port=lpt3", "blank"}, "--port: unknown port 'lpt3' (lpt1, lpt2 or lpt1,lpt2)"},
      {{"--config", "_XT_OSC&_WDT", "blank"}, "--config: '_WDT' is no configuration name"},
      {{"--config", "zz", "blank"}, "--config takes a hex word up to 0xFFF or the include"},
      // Each option that goes with some commands only is refused alike
      // with the others.
      {{"--test", "blank"}, "--test is for ports"},
      {{"--rehearse", "read", "f.hex"}, "--rehearse is for program"},
      {{"--add", "verify", "f.hex"}, "--add is for program"},
      {{"--force", "program", "f.hex"}, "--force is for read"},
      {{"info", "--config", "0xFFF", "f.hex"}, "--config is for program and verify"},
      {{"--wdt=on", "blank"}, "--wdt is for program and verify"},
      {{"-d", "12c509", "ports"}, "-d is for blank, program, verify, read and info"},
      // info touches no port, ports pulses no chip.
      {{"--slow", "2", "info", "f.hex"}, "--slow is for blank, program, verify, read and ports"},
      {{"info", "--box", "classic", "f.hex"}, "--box is for blank, program, verify, read, ports"},
      {{"--algorithm", "maker", "ports"}, "--algorithm is for blank, program, verify and read"},
      {{"--overprogram=3", "info", "f.hex"}, "--overprogram is for blank, program, verify and"},
      {{"--progress", "none", "info", "f.hex"}, "--progress is for blank, program, verify, read"},
      {{"read"}, "read needs a FILE"},
      {{"blank", "extra"}, "unexpected argument 'extra'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Parsed p = parse(c.args);
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.stderr_text.find(std::string("pic8prog: ") + c.message), 0u) << p.stderr_text;
  }
}

// Each algorithm brings its own factor; --overprogram sets it for either.
TEST(CliOptions, AlgorithmAndOverprogramFactor) {
  const struct {
    std::vector<std::string> args;
    PulseAlgorithm algorithm;
    int factor;
  } cases[] = {
      {{"program", "f"}, PulseAlgorithm::Classic, 2},
      {{"--algorithm", "MAKER", "program", "f"}, PulseAlgorithm::Maker, 11},
      {{"program", "f", "--overprogram=30"}, PulseAlgorithm::Classic, 30},
      {{"--overprogram", "1", "--algorithm=maker", "program", "f"}, PulseAlgorithm::Maker, 1},
      {{"--algorithm=classic", "program", "f"}, PulseAlgorithm::Classic, 2},
  };
  for (const auto& c : cases) {
    Parsed p = parse(c.args);
    ASSERT_EQ(p.status, 0) << p.stderr_text;
    EXPECT_EQ(p.options.rules.algorithm, c.algorithm);
    EXPECT_EQ(p.options.rules.overprogram, c.factor);
  }
}

// --slow, --algorithm, --overprogram and --box alone start the full-screen
// program with them; anything more is a command line.
TEST(CliOptions, TheScreensOptionsAloneSetItsLinkAndPulseLoop) {
  const struct {
    std::vector<std::string> args;
    int status;
    PulseAlgorithm algorithm;
    int factor;
    int slow;
    const char* box = "";
  } cases[] = {
      {{"--algorithm", "maker"}, 0, PulseAlgorithm::Maker, 11, 1},
      {{"--box", "vpp-control", "--slow=2"}, 0, PulseAlgorithm::Classic, 2, 2, "vpp-control"},
      {{"--box=my.box"}, 0, PulseAlgorithm::Classic, 2, 1, "my.box"},
      {{"--box", "a", "--box", "b"}, -1, PulseAlgorithm::Classic, 2, 1},
      {{"--box="}, -1, PulseAlgorithm::Classic, 2, 1},
      {{"--slow=3", "--algorithm=maker", "--overprogram", "5"}, 0, PulseAlgorithm::Maker, 5, 3},
      {{"--overprogram=4"}, 0, PulseAlgorithm::Classic, 4, 1},
      {{"--slow", "7"}, 0, PulseAlgorithm::Classic, 2, 7},
      {{"--algorithm", "maker", "blank"}, -1, PulseAlgorithm::Classic, 2, 1},
      {{"--algorithm", "fast"}, -1, PulseAlgorithm::Classic, 2, 1},
      {{"--slow", "2", "--slow", "3"}, -1, PulseAlgorithm::Classic, 2, 1},
      {{"--algorithm"}, -1, PulseAlgorithm::Classic, 2, 1},
      {{"--overprogram", "31"}, -1, PulseAlgorithm::Classic, 2, 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "pic8prog");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ScreenPulseRules = PulseRules{};
    ScreenSlowdown = 1;
    SCOPED_TRACE(args[1]);
    std::string box = "unset";
    EXPECT_EQ(screen_options(static_cast<int>(args.size()), argv.data(), &box), c.status);
    if (c.status == 0) {
      EXPECT_EQ(box, c.box);
    }
    EXPECT_EQ(ScreenPulseRules.algorithm, c.algorithm);
    EXPECT_EQ(ScreenPulseRules.overprogram, c.factor);
    EXPECT_EQ(ScreenSlowdown, c.slow);
  }
  ScreenPulseRules = PulseRules{};
  ScreenSlowdown = 1;
}

TEST(CliOptions, ConfigTakesTheIncludeFilesNames) {
  const struct {
    const char* text;
    int word;  // -1: refused
  } cases[] = {
      {"_IntRC_OSC & _WDT_OFF & _CP_OFF & _MCLRE_OFF", 0x00A},
      {"_xt_osc,_wdt_on", 0x01D},  // fields not named stay as the erased word has them
      {"_LP_OSC&_CP_ON", 0x014},
      {"_ExtRC_OSC & _MCLRE_ON", 0x01F},
      {"_XT_OSC & _LP_OSC", -1},  // a field twice
      {"_XT_OSC &", -1},
      {"_XT_OSCX", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint16_t word = 0;
    std::string why;
    bool ok = parse_config_names(c.text, &word, &why);
    EXPECT_EQ(ok, c.word >= 0) << why;
    if (ok) {
      EXPECT_EQ(word & 0x1F, c.word);
    }
  }
  Parsed p = parse({"--config", "_IntRC_OSC & _WDT_OFF & _CP_OFF & _MCLRE_OFF", "verify", "f.hex"});
  ASSERT_EQ(p.status, 0) << p.stderr_text;
  EXPECT_TRUE(p.options.has_config);
  EXPECT_EQ(p.options.config, 0x00A);
}

// Every option of the table is in --help and is taken by getopt.
TEST(CliOptions, TheTableIsWhatHelpShowsAndGetoptTakes) {
  std::string usage = cli_usage();
  for (int i = 0; i < CliOptionCount; ++i) {
    const CliOption& o = CliOptions[i];
    SCOPED_TRACE(o.long_name);
    EXPECT_NE(usage.find(std::string("--") + o.long_name), std::string::npos);
    if (o.code == 'h' || o.code == 'V') continue;  // they answer on standard output
    std::vector<std::string> args = {std::string("--") + o.long_name};
    if (o.argument) args.push_back("bad value");
    Parsed p = parse(args);
    EXPECT_EQ(p.stderr_text.find("unknown option"), std::string::npos) << p.stderr_text;
  }
  for (int i = 0; i < CliCommandCount; ++i)
    EXPECT_NE(usage.find(std::string("  ") + CliCommands[i].name), std::string::npos);
  // Help fits an 80-column terminal.
  std::size_t start = 0;
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
  EXPECT_NE(usage.find(device_cli_names()), std::string::npos);
}

}  // namespace
