#include "cli/commands/cli_commands.h"

#include <cstdio>
#include <string>

#include "cli/commands/cli_file_messages.h"
#include "cli/commands/cli_json.h"
#include "cli/commands/cli_report.h"
#include "cli/commands/cli_stdio.h"
#include "cli/commands/cli_summary.h"
#include "cli/commands/rehearsal.h"
#include "cli/options/exit_status.h"
#include "files/hex_image.h"
#include "files/load_file.h"
#include "files/obj_image.h"
#include "files/save_file.h"
#include "model/device_image.h"
#include "model/devices.h"
#include "platform/dos/dos.h"
#include "platform/ports/ports.h"
#include "platform/station/station_facts.h"
#include "programmer/engine.h"

namespace {

// A trace that had to stop is said once, at the end.
std::string TraceNotice;
DeviceResult LastResult;
DeviceResult run_job(const DeviceJob& job, CliProgress& progress) {
  // A signal during the job still ends --json with its summary.
  cli_json_arm_stopped();
  DeviceResult result = run_device_job(job, progress);
  LastResult = result;
  // The bar is blanked before the summary or the failure starts its line.
  progress.end();
  if (TraceNotice.empty()) TraceNotice = result.trace_notice;
  return result;
}

// The words of the image that Program pulses: every one not erased, but
// the calibration word, which the chip keeps.
int words_to_program(const CliImage& image) {
  int n = 0;
  for (int a = 0; a < image.device->words - 1; ++a)
    if (image.file.words[a] != ErasedWord) ++n;
  return n;
}

}  // namespace

int load_file(const Options& o, CliImage* image) {
  FileProblem problem;
  std::string why;
  const std::string name = file_label(o.file, false);
  if (read_program_file(o.file, file_format(o.file, o.format), o.device->type, &image->file,
                        &image->sha256, &problem, &why) != 0) {
    if (why.empty()) {
      print_file_problem(name, problem);
    } else {
      std::fprintf(stderr, "pic8prog: %s: %s\n", name.c_str(), why.c_str());
      cli_json_message("error", name + ": " + why);
    }
    return ExitBadInput;
  }
  int highest = last_used_file_word(image->file, CodeBufferSize);
  if (highest < 0) {
    // Burning only the configuration word and the IDs wastes the chip.
    std::fprintf(stderr, "pic8prog: %s: no program words\n", name.c_str());
    cli_json_message("error", name + ": no program words");
    return ExitBadInput;
  }
  if (highest >= o.device->words) {
    const DeviceFacts* holding = layout_holding(highest);
    char text[96];
    std::snprintf(text, sizeof text, "the file holds words up to 0x%03X%s%s",
                  static_cast<unsigned>(highest), holding ? ": use -d " : "",
                  holding ? holding->cli_name : "");
    std::fprintf(stderr, "pic8prog: %s: %s\n", name.c_str(), text);
    cli_json_message("error", name + ": " + text);
    return ExitBadInput;
  }
  // The file's fault, not the chip's: no 12-bit cell takes such a word.
  for (int a = 0; a <= highest; ++a) {
    if (image->file.words[a] <= 0xFFF) continue;
    char text[48];
    std::snprintf(text, sizeof text, " (0x%04X at 0x%03X)", image->file.words[a],
                  static_cast<unsigned>(a));
    const std::string said = name + ": " + WordsAbove12Bits + text;
    std::fprintf(stderr, "pic8prog: %s\n", said.c_str());
    cli_json_message("error", said);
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

// What is attached to each port, and whether a box answers there; with
// --json one summary object that says the same.
int list_ports(const Options& o) {
  int status = ExitNoBox;
  nlohmann::ordered_json ports = nlohmann::ordered_json::array();
  for (int lpt = 1; lpt <= 2; ++lpt) {
    bool answers = box_answers({lpt == 1 ? Lpt1Base : Lpt2Base, o.slow});
    const std::string notice = ports_lpt_notice(lpt);
    if (o.json) {
      std::size_t colon = notice.find(": ");
      ports.push_back({{"port", "LPT" + std::to_string(lpt)},
                       {"attached", colon == std::string::npos ? notice : notice.substr(colon + 2)},
                       {"box_answers", answers}});
    } else {
      std::printf("%s: %s\n", notice.c_str(),
                  answers ? "a programmer box answers" : "no programmer box answers");
    }
    if (answers && lpt == o.lpt) status = ExitOk;
  }
  const BoxDefinition& box = ports_box();
  if (!o.json && !box_wired_as_classic(box))
    std::printf("box: %s (%s)\n", box.name.c_str(), box.source.c_str());
  if (o.json) {
    nlohmann::ordered_json summary = {{"event", "summary"},
                                      {"command", "ports"},
                                      {"port", "LPT" + std::to_string(o.lpt)},
                                      {"ports", ports},
                                      {"result", status == ExitOk ? "ok" : "no box"},
                                      {"status", status}};
    std::printf(
        "%s\n",
        summary.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  }
  return status;
}

static DeviceJob job_for(const Options& o, DeviceOp op, CliImage* image) {
  DeviceJob job;
  job.op = op;
  job.device = o.device;
  job.port = o.lpt == 2 ? Lpt2Base : Lpt1Base;
  job.slowdown = o.slow;
  if (o.rehearse) job.watch = rehearsal_watch();
  job.words = image->file.words;
  job.config = &image->file.config;
  job.user_code = image->file.user_code;
  job.whole_blank_check = true;
  job.rules = o.rules;
  return job;
}

// The exit status of an outcome that is not Ok.
static int failure_status(DeviceOutcome outcome) {
  switch (outcome) {
    case DeviceOutcome::NoBox:
    case DeviceOutcome::SupplyLost:
    case DeviceOutcome::VppLate: return ExitNoBox;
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
  json_result_fields(o, result);
  if (result.outcome == DeviceOutcome::Mismatch) {
    const ChipLocation& where = result.locations.front();
    std::string text = where.kind == ChipLocation::Kind::Word ? "word " + location_name(where)
                       : where.kind == ChipLocation::Kind::UserId
                           ? "user " + location_name(where)
                           : std::string("the configuration word");
    char chip[8];
    std::snprintf(chip, sizeof chip, "0x%03X", where.chip);
    text = "the chip is not blank: " + text + " reads " + chip;
    std::fprintf(stderr, "pic8prog: %s\n", text.c_str());
    cli_json_message("error", text);
    return ExitChipFailed;
  }
  if (result.outcome != DeviceOutcome::Ok) return failure_status(result.outcome);
  print_summary(o, "is blank", nullptr, "", false);
  return ExitOk;
}

int run_program(const Options& o, CliImage& image, CliProgress& progress) {
  json_image_fields(image);
  int words = words_to_program(image);
  cli_json_summary()["words"] = words;
  progress.set_words_to_program(words);
  DeviceResult result = run_job(job_for(o, DeviceOp::Program, &image), progress);
  json_result_fields(o, result);
  if (result.outcome == DeviceOutcome::Ok && o.rehearse) {
    // Nothing was burned: the summary must not read as a programmed chip.
    print_summary(o,
                  "rehearsed program and verify of " + std::to_string(words) +
                      (words == 1 ? " word" : " words"),
                  &image, "VPP stayed off, the chip in the socket was not programmed", false);
    return ExitOk;
  }
  if (result.outcome == DeviceOutcome::Ok && result.unchanged) {
    // Programmed before with this very file: verified, not a pulse given.
    cli_json_summary()["result"] = "unchanged";
    cli_json_summary()["words"] = 0;
    print_summary(o,
                  "the chip already holds " + o.file + ": verified " +
                      std::to_string(o.device->words) + " words, nothing burned",
                  &image, "", false);
    return ExitOk;
  }
  if (result.outcome == DeviceOutcome::Ok) {
    const int cal = o.device->words - 1;
    const bool carried = image.file.words[cal] != ErasedWord;
    cli_json_summary()["calibration"] = result.calibration_kept ? "kept"
                                        : carried               ? "written"
                                                                : "untouched";
    std::string note;
    if (result.calibration_kept) {
      char text[96];
      std::snprintf(text, sizeof text,
                    "kept the chip's own calibration word at 0x%03X, not the file's 0x%03X",
                    static_cast<unsigned>(cal), image.file.words[cal]);
      note = text;
    }
    // The words that took pulses, as the bar counted them: the file's
    // calibration word too when it went into an erased cell.
    const int done = progress.words_programmed();
    cli_json_summary()["words"] = done;
    print_summary(
        o, "programmed and verified " + std::to_string(done) + (done == 1 ? " word" : " words"),
        &image, note, result.calibration_kept);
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
  json_image_fields(image);
  cli_json_summary()["words"] = o.device->words;
  DeviceResult result = run_job(job_for(o, DeviceOp::Verify, &image), progress);
  json_result_fields(o, result);
  if (result.outcome == DeviceOutcome::Mismatch) return report_differences(result, "verify");
  if (result.outcome != DeviceOutcome::Ok) return failure_status(result.outcome);
  // A protected chip reads 0 from 0x040 on: only the words before it were
  // compared, and the count says so.
  const int words = result.protected_chip ? result.compared_words : o.device->words;
  cli_json_summary()["words"] = words;
  print_summary(o, "verified " + std::to_string(words) + (words == 1 ? " word" : " words"), &image,
                result.protected_chip ? "code protected: from 0x040 on not compared" : "", false);
  return ExitOk;
}

int check_read_destination(const Options& o) {
  if (is_standard_stream(o.file)) {
    const std::string problem = standard_output_problem(file_format(o.file, o.format));
    if (problem.empty()) return ExitOk;
    std::fprintf(stderr, "pic8prog: standard output: %s\n", problem.c_str());
    return ExitBadInput;
  }
  SaveTarget target = save_target(o.file);
  std::string problem;
  if (!o.force && target.exists) {
    problem = target.name == o.file ? std::string("File exists")
                                    : target.name + " exists (names differ only in case)";
    problem += ", not written over (--force writes over it)";
  } else if (!o.force && dos_dangling_link(o.file.c_str())) {
    problem = "a link to a file that does not exist, not written through (--force writes it)";
  } else {
    FileProblem file_problem;
    if (check_save_destination(o.file, &file_problem, o.format != NamedFormat::None) == 0)
      return ExitOk;
    problem = cli_file_message(file_problem);
  }
  std::fprintf(stderr, "pic8prog: %s: %s\n", o.file.c_str(), problem.c_str());
  cli_json_message("error", o.file + ": " + problem);
  return ExitBadInput;
}

// The writer of a format named on the command line; nullptr: by the name.
static ImageWriter named_writer(NamedFormat format) {
  if (format == NamedFormat::Hex) return write_hex_image;
  if (format == NamedFormat::Obj) return write_obj_image;
  return nullptr;
}

int run_read(const Options& o, CliProgress& progress) {
  const bool to_output = is_standard_stream(o.file);
  const ImageFormat format = file_format(o.file, o.format);
  const std::string written = to_output ? file_label(o.file, true) : save_target(o.file).name;
  CliImage image;
  image.device = o.device;
  clear_file_image(&image.file);
  DeviceResult result = run_job(job_for(o, DeviceOp::Read, &image), progress);
  json_result_fields(o, result);
  if (result.outcome != DeviceOutcome::Ok) return failure_status(result.outcome);
  // Saved as the screen's Save saves an image read from a chip, but an
  // erased chip is saved whole, as what it is; --force answers the question
  // before writing over a file.
  image.file.has_config = true;
  image.file.has_user_code = true;
  if (to_output) {
    // The job is over and the box off: standard output may be waited for now.
    MemoryOutStream out;
    (format == ImageFormat::Obj ? write_obj_image : write_hex_image)(
        out, image.file, last_saved_word(image.file, o.device->type, SaveFor::CommandLine),
        o.device->type);
    if (!write_standard_output(out.data)) {
      std::fprintf(stderr, "pic8prog: can't write to standard output\n");
      return ExitBadInput;
    }
  } else {
    OverwriteAnswer answer = [](const std::string&) { return false; };
    if (o.force) answer = [](const std::string&) { return true; };
    FileProblem problem;
    if (save_image_file(o.file, image.file, o.device->type, answer, &problem, SaveFor::CommandLine,
                        named_writer(o.format)) != 0) {
      print_file_problem(o.file, problem);
      cli_json_summary()["result"] = "not saved";
      return ExitBadInput;
    }
  }
  // The summary still says what the chip holds; the file does not keep it.
  if (format == ImageFormat::Obj)
    progress.warning(written +
                     " holds program words only: the configuration word and the user ID "
                     "read from the chip are not in it (a .hex file keeps them)");
  json_image_fields(image);
  cli_json_summary()["words"] = o.device->words;
  cli_json_summary()["written"] = written;
  print_summary(o, "read " + std::to_string(o.device->words) + " words into " + written, &image, "",
                false);
  return ExitOk;
}

const DeviceResult& last_job_result() { return LastResult; }

std::string take_job_trace_notice() {
  std::string notice = TraceNotice;
  TraceNotice.clear();
  return notice;
}
