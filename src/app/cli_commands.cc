#include "app/cli_commands.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "app/cli_file_messages.h"
#include "app/cli_report.h"
#include "app/command_line.h"
#include "files/load_file.h"
#include "files/save_file.h"
#include "model/device_image.h"
#include "platform/ports/ports.h"
#include "programmer/engine.h"

namespace {

// A trace that had to stop is said once, at the end.
std::string TraceNotice;
DeviceResult LastResult;
std::string SummaryNote;
DeviceResult run_job(const DeviceJob& job, CliProgress& progress) {
  DeviceResult result = run_device_job(job, progress);
  LastResult = result;
  // The bar is blanked before the summary or the failure starts its line.
  progress.end();
  if (TraceNotice.empty()) TraceNotice = result.trace_notice;
  return result;
}

using Clock = std::chrono::steady_clock;
// When the command began: its summary says how long it took.
Clock::time_point Start = Clock::now();
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string id_text(const std::uint16_t* ids) {
  char text[8];
  std::snprintf(text, sizeof text, "%X%X%X%X", ids[0] & 0xF, ids[1] & 0xF, ids[2] & 0xF,
                ids[3] & 0xF);
  return text;
}

std::string where_text(const Options& o, const CliImage& image) {
  char text[128];
  std::snprintf(text, sizeof text, "config 0x%03X, ID %s%s, checksum 0x%04X, %s on LPT%d",
                image.file.config, id_text(image.file.user_code).c_str(), SummaryNote.c_str(),
                image.checksum(), o.device->name, o.lpt);
  return text;
}

// The highest word the image uses, or -1.
int highest_used_word(const FileImage& image) {
  for (int a = CodeBufferSize - 1; a >= 0; --a)
    if (image.words[a] != ErasedWord) return a;
  return -1;
}

}  // namespace

int load_file(const Options& o, CliImage* image) {
  FileProblem problem;
  if (read_image_file(o.file.c_str(), o.device->type, &image->file, &problem) != 0) {
    print_file_problem(o.file, problem);
    return ExitBadInput;
  }
  int highest = highest_used_word(image->file);
  if (highest < 0) {
    // Burning only the configuration word and the IDs wastes the chip.
    std::fprintf(stderr, "pic8prog: %s: no program words\n", o.file.c_str());
    return ExitBadInput;
  }
  if (highest >= o.device->words) {
    std::fprintf(stderr, "pic8prog: %s: the file holds words up to 0x%03X%s\n", o.file.c_str(),
                 static_cast<unsigned>(highest),
                 highest < 1024 && o.device->words < 1024 ? ": use -d 12c509" : "");
    return ExitBadInput;
  }
  FileImage& f = image->file;
  if (!f.has_config) f.config = 0x000A;
  if (!f.has_user_code)
    for (auto& id : f.user_code) id = 0xF;
  if (o.has_config) f.config = o.config;
  for (const ConfigPart& part : o.parts)
    f.config = static_cast<std::uint16_t>((f.config & ~part.mask) | part.value);
  if (o.has_id)
    for (int i = 0; i < 4; ++i) f.user_code[i] = o.id[i];
  return ExitOk;
}

// What is attached to each port, and whether a box answers there.
int list_ports(const Options& o) {
  int status = ExitNoBox;
  for (int lpt = 1; lpt <= 2; ++lpt) {
    bool answers = box_answers(lpt == 1 ? Lpt1Base : Lpt2Base);
    std::printf("%s: %s\n", ports_lpt_notice(lpt).c_str(),
                answers ? "a programmer box answers" : "no programmer box answers");
    if (answers && lpt == o.lpt) status = ExitOk;
  }
  return status;
}

static DeviceJob job_for(const Options& o, DeviceOp op, CliImage* image) {
  DeviceJob job;
  job.op = op;
  job.device = o.device;
  job.port = o.lpt == 2 ? Lpt2Base : Lpt1Base;
  job.words = image->file.words;
  job.config = &image->file.config;
  job.user_code = image->file.user_code;
  job.whole_blank_check = true;
  return job;
}

// The exit status of an outcome that is not Ok.
static int failure_status(DeviceOutcome outcome) {
  switch (outcome) {
    case DeviceOutcome::NoBox:
    case DeviceOutcome::SupplyLost: return ExitNoBox;
    case DeviceOutcome::Ok: return ExitOk;
    default: return ExitChipFailed;
  }
}

static int report_differences(const DeviceResult& result, const char* what) {
  const auto& d = result.locations;
  std::fprintf(stderr, "pic8prog: %s failed: %zu difference%s\n", what, d.size(),
               d.size() == 1 ? "" : "s");
  print_locations(d);
  return ExitChipFailed;
}

int run_blank(const Options& o, CliProgress& progress) {
  CliImage image;
  clear_file_image(&image.file);
  DeviceResult result = run_job(job_for(o, DeviceOp::Blank, &image), progress);
  if (result.outcome == DeviceOutcome::Mismatch) {
    const ChipLocation& where = result.locations.front();
    std::fprintf(stderr, "pic8prog: the chip is not blank: %s reads 0x%03X\n",
                 where.kind == ChipLocation::Kind::Word ? ("word " + location_name(where)).c_str()
                 : where.kind == ChipLocation::Kind::UserId
                     ? ("user " + location_name(where)).c_str()
                     : "the configuration word",
                 where.chip);
    return ExitChipFailed;
  }
  if (result.outcome != DeviceOutcome::Ok) return failure_status(result.outcome);
  if (!o.quiet)
    std::fprintf(stderr, "%s on LPT%d is blank, %.1f s\n", o.device->name, o.lpt,
                 seconds_since(Start));
  return ExitOk;
}

int run_program(const Options& o, CliImage& image, CliProgress& progress) {
  DeviceResult result = run_job(job_for(o, DeviceOp::Program, &image), progress);
  if (result.outcome == DeviceOutcome::Ok && o.rehearse) {
    // Nothing was burned: the summary must not read as a programmed chip.
    if (!o.quiet)
      std::fprintf(stderr,
                   "rehearsed program and verify of %d words, %s, %.1f s; VPP stayed off, the "
                   "chip in the socket was not programmed\n",
                   o.device->words, where_text(o, image).c_str(), seconds_since(Start));
    return ExitOk;
  }
  if (result.outcome == DeviceOutcome::Ok) {
    if (!o.quiet)
      std::fprintf(stderr, "programmed and verified %d words, %s, %.1f s%s\n", o.device->words,
                   where_text(o, image).c_str(), seconds_since(Start),
                   result.calibration_kept ? "; kept the chip's own calibration word" : "");
    return ExitOk;
  }
  if (result.outcome == DeviceOutcome::Stopped) {
    std::fprintf(stderr, "pic8prog: programming stopped\n");
    return ExitChipFailed;
  }
  if (result.outcome != DeviceOutcome::Mismatch) return failure_status(result.outcome);
  if (!result.unprogrammed.empty()) {
    std::fprintf(stderr, "pic8prog: %zu location%s did not program after %s last pulse\n",
                 result.unprogrammed.size(), result.unprogrammed.size() == 1 ? "" : "s",
                 result.unprogrammed.size() == 1 ? "its" : "their");
    print_unprogrammed(result.unprogrammed);
  }
  if (!result.locations.empty()) report_differences(result, "program");
  return ExitChipFailed;
}

int run_verify(const Options& o, CliImage& image, CliProgress& progress) {
  DeviceResult result = run_job(job_for(o, DeviceOp::Verify, &image), progress);
  if (result.outcome == DeviceOutcome::Mismatch) return report_differences(result, "verify");
  if (result.outcome != DeviceOutcome::Ok) return failure_status(result.outcome);
  if (!o.quiet)
    std::fprintf(stderr, "verified %d words%s, %s, %.1f s\n", o.device->words,
                 result.protected_chip ? " (code protected: from 0x040 not compared)" : "",
                 where_text(o, image).c_str(), seconds_since(Start));
  return ExitOk;
}

int run_read(const Options& o, CliProgress& progress) {
  CliImage image;
  image.device = o.device;
  clear_file_image(&image.file);
  DeviceResult result = run_job(job_for(o, DeviceOp::Read, &image), progress);
  if (result.outcome != DeviceOutcome::Ok) return failure_status(result.outcome);
  // Saved as the screen's Save saves an image read from a chip, but an
  // erased chip is saved whole, as what it is; --force answers the question
  // before writing over a file.
  image.file.has_config = true;
  image.file.has_user_code = true;
  OverwriteAnswer answer = [](const std::string&) { return false; };
  if (o.force) answer = [](const std::string&) { return true; };
  FileProblem problem;
  if (save_image_file(o.file, image.file, o.device->type, answer, &problem, true) != 0) {
    print_file_problem(o.file, problem);
    return ExitBadInput;
  }
  if (!o.quiet)
    std::fprintf(stderr, "read %d words into %s, %s, %.1f s\n", o.device->words, o.file.c_str(),
                 where_text(o, image).c_str(), seconds_since(Start));
  return ExitOk;
}

const DeviceResult& last_job_result() { return LastResult; }

void set_summary_note(const std::string& note) { SummaryNote = note; }

void restart_command_clock() { Start = Clock::now(); }

std::string take_job_trace_notice() {
  std::string notice = TraceNotice;
  TraceNotice.clear();
  return notice;
}
