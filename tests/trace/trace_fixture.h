#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/device_image.h"
#include "platform/ports/ports_test_hooks.h"
#include "programmer/link.h"
#include "programmer/protocol.h"
#include "support/built_program.h"
#include "support/device_support.h"
#include "support/scratch_dir.h"
#include "trace_decoder.h"
#include "trace_line.h"

// A scratch directory, and the port trace of what a test does to the
// simulated box on the virtual clock, written by the ports layer exactly as
// PIC8PROG_TRACE would be.
class TraceTest : public ::testing::Test {
 protected:
  void TearDown() override { device_teardown(); }
  std::string path(const std::string& name) const { return scratch_.path(name); }

  // Starts the trace after device_setup.
  void start_trace() { ASSERT_EQ(ports_test_open_trace(path("trace")), 0); }
  // Closes the trace (by detaching everything) and reads it back.
  std::vector<TraceAccess> end_trace() {
    ports_test_reset();
    return read_accesses(path("trace"));
  }

  // The trace of one location programmed by hand on a blank 12C508: power
  // off and a wait of 1000 ticks, power on, Increment Address to 000, Load
  // Data 3A5, one programming pulse, Read Data (which must give 3A5 back),
  // power off.
  std::vector<TraceAccess> trace_one_location() {
    device_setup("");
    start_trace();
    LinkScope link({LptBase});
    power_off();
    power_off();
    delay_ticks(1000);
    power_on();
    send_command(CmdIncrementAddress);
    load_data(0x3A5);
    program_pulse();
    EXPECT_EQ(read_data(), 0x3A5);
    power_off();
    return end_trace();
  }

  static std::vector<TraceAccess> read_accesses(const std::string& file) {
    std::ifstream in(file);
    std::vector<TraceAccess> accesses;
    std::string line, why;
    while (std::getline(in, line)) {
      TraceAccess a;
      TraceLineKind kind = parse_trace_line(line, &a, &why);
      EXPECT_NE(kind, TraceLineKind::Bad) << line << ": " << why;
      if (kind == TraceLineKind::Access) accesses.push_back(a);
    }
    return accesses;
  }

  static std::string read_file(const std::string& file) { return ScratchDir::read_file(file); }
  void write_file(const std::string& name, const std::string& text) const {
    ScratchDir::write_file(path(name), text);
  }

  // Runs the installed-beside-pic8prog decoder; its exit status, with
  // standard output and error in *out and *err.
  int run_decoder(const std::string& args, std::string* out, std::string* err) const {
    std::string looked_in;
    std::string binary = built_pic8prog(&looked_in);
    EXPECT_NE(binary, "") << "no pic8prog in " << looked_in << ", and PIC8PROG_BINARY is not set";
    std::string decoder = (std::filesystem::path(binary).parent_path() / "pic8prog-trace").string();
    std::string line = decoder + " " + args + " >" + path("out") + " 2>" + path("err");
    int status = std::system(line.c_str());
    *out = read_file(path("out"));
    *err = read_file(path("err"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  ScratchDir scratch_;
};
