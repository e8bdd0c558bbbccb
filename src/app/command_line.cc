/*
 * Carries one command from argv to its exit status. run_command_line parses into Options, settles
 * what needs no port (help, refusals, info, loading the file), then opens the ports and hands over
 * to one run_ function. Those describe their work with job_for, reach the engine through run_job,
 * and turn the DeviceResult into a summary or an error with a status. The job works in the
 * CliImage's own storage, so a chip that is read arrives there. TraceNotice is shared state:
 * run_job may fill it, and run_command_line prints it at the end.
 */
#include "app/command_line.h"

#include <getopt.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/cli_file_messages.h"
#include "app/cli_info.h"
#include "app/cli_progress.h"
#include "app/cli_report.h"
#include "app/off_command.h"
#include "app/port_doctor.h"
#include "files/load_file.h"
#include "files/save_file.h"
#include "model/checksum.h"
#include "model/device_image.h"
#include "model/devices.h"
#include "platform/ascii.h"
#include "platform/exit/exit_guard.h"
#include "platform/ports/ports.h"
#include "platform/ports/realtime.h"
#include "platform/ports/trace.h"
#include "platform/terminal/console.h"
#include "programmer/engine.h"
#include "programmer/link.h"

namespace {

// The defaults named here restate the initializers in Options (Pic12C508, lpt 1), and the 1-100 of
// --slow restates MaxSlowdown; they have to change together.
const char Usage[] =
    "Usage: pic8prog [OPTIONS] COMMAND [FILE]\n"
    "Programs PIC12C508 and PIC12C509 chips through a programmer box on a parallel port.\n"
    "Without arguments pic8prog starts its full-screen program.\n"
    "\n"
    "Commands:\n"
    "  blank            check that the chip is blank\n"
    "  program FILE     program FILE (.hex or .obj) into the chip, then verify it\n"
    "  verify FILE      compare the chip with FILE\n"
    "  read FILE        read the chip into FILE (.hex or .obj, by its extension)\n"
    "  ports            say what LPT1 and LPT2 are and whether a box answers\n"
    "  ports --test     walk through the box's lines with a meter, at a terminal\n"
    "  info FILE        what FILE holds: used words, configuration, user ID, checksum\n"
    "  off              switch the box off and release the port (-p, else both\n"
    "                   ports), after a SIGKILL or a power cut left it on\n"
    "\n"
    "Options:\n"
    "  -d, --device 12c508|12c509   the chip in the socket (default 12c508); also\n"
    "                               12c508a, 12c509a, 12ce518, 12ce519\n"
    "  -p, --port lpt1|lpt2         the parallel port of the box (default lpt1)\n"
    "      --config 0xNNN           the configuration word, instead of the file's\n"
    "      --osc lp|xt|intrc|extrc  the oscillator        each of these four\n"
    "      --wdt on|off             the watchdog timer    overrides its part of\n"
    "      --cp on|off              code protection       the configuration word\n"
    "      --mclr pin|internal      master clear\n"
    "      --id HHHH                the four user ID digits\n"
    "  -q, --quiet                  no progress and no summary, only errors\n"
    "      --force                  let read write over an existing FILE\n"
    "      --add                    let program add to a chip that is not blank\n"
    "      --slow N                 every delay of the link N times longer (1-100), for\n"
    "                               slow boxes and ports; alone, for the screen too\n"
    "  -h, --help                   show this help\n"
    "  -V, --version                show the version\n"
    "\n"
    "Exit status: 0 success; 1 the chip failed (not blank, verify differences, a word\n"
    "that did not program); 2 a bad command line or file (missing, unreadable, checksum\n"
    "error, address out of range); 3 no programmer box, or a port that cannot be used.\n"
    "For ports: 0 when a box answers on the chosen port, 3 when none does.\n"
    "\n"
    "Environment: PIC8PROG_LPT1 and PIC8PROG_LPT2 say what is attached to each port\n"
    "(/dev/parportN, io[:BASE], sim[:OPTIONS] or none); PIC8PROG_TRACE names a file that\n"
    "receives every access to the ports.\n";

// A configuration field given on the command line: mask and value within
// ConfigWord.
struct ConfigPart {
  // An option that was not given leaves mask and value at 0, and laying such a part over a word
  // changes nothing.
  std::uint16_t mask = 0;
  std::uint16_t value = 0;
};

// The initializers are what a command line without options means. A successful parse leaves device
// non-null and lpt at 1 or 2, and the functions below rely on both.
struct Options {
  const DeviceFacts* device = &device_facts(Pic12C508);
  int lpt = 1;
  bool has_config = false;
  std::uint16_t config = 0;
  ConfigPart parts[4];  // osc, wdt, cp, mclr
  bool has_id = false;
  std::uint16_t id[4] = {};
  bool quiet = false;
  bool force = false;
  bool add = false;  // program a chip that is not blank, or reads empty
  int slow = 1;
  bool port_test = false;  // ports --test
  std::string command;
  std::string file;
};

// Numbered from past the character codes, so that these can't be mistaken for 'd', ':' or '?' in
// parse's switch.
enum LongOnly { OptConfig = 256, OptOsc, OptWdt, OptCp, OptMclr, OptId, OptForce, OptAdd, OptSlow };

// Returns the status as well as printing, which lets the parser refuse in one statement.
int bad_usage(const std::string& why) {
  std::fprintf(stderr, "pic8prog: %s\nTry 'pic8prog --help' for more information.\n", why.c_str());
  return ExitBadInput;
}

// The limit is inclusive, and the length is counted after the prefix is gone: with limit 0xFFF,
// "0x0FFF" passes, "1000" is too large and "00FFF" too long. On false *out is left alone.
bool parse_hex(std::string_view text, unsigned limit, unsigned* out) {
  // Left in place, a 0x would end the parse at the x, because from_chars takes bare digits in base
  // 16.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  if (text.empty() || text.size() > 4) return false;
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // An end short of the last character means trailing text, such as the G of "1G".
  if (error != std::errc() || end != text.data() + text.size() || value > limit) return false;
  *out = value;
  return true;
}

}  // namespace

// On -1 *out keeps its old value, so a caller's default survives a bad number.
int parse_slowdown(std::string_view text, int* out) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > MaxSlowdown)
    return -1;
  *out = value;
  return 0;
}

// Recognises a command line that holds --slow and nothing else, in either spelling. -1 means that
// it is something else or that the number is bad, and LinkSlowdown then stays as it was.
int screen_options(int argc, char** argv) {
  std::string_view first = argc > 1 ? argv[1] : "";
  int slow = 1;
  // The parsing happens inside the conditions, which is why the branches are empty: reaching the
  // assignment below means that slow is valid. substr(7) is evaluated only behind a matching
  // prefix, so it can't throw on a short argument.
  if (argc == 3 && first == "--slow" && parse_slowdown(argv[2], &slow) == 0) {
  } else if (argc == 2 && first.substr(0, 7) == "--slow=" &&
             parse_slowdown(first.substr(7), &slow) == 0) {
  } else {
    return -1;
  }
  LinkSlowdown = slow;
  return 0;
}

namespace {

// A word from a table of choices; -1 when text is none of them.
int choice(std::string_view text, std::initializer_list<const char*> names) {
  // Callers depend on the order of names: the port number, the oscillator code and the off/on
  // tests are made from this index.
  int i = 0;
  for (const char* name : names) {
    if (text == name) return i;
    ++i;
  }
  return -1;
}

// Parses argv into *o; 0, or the exit status of a refused command line.
int parse(int argc, char** argv, Options* o, bool* done) {
  // The last field is what getopt_long returns: a letter shared with the short form, or a LongOnly
  // code. The row of nulls ends the table.
  static const option Long[] = {{"device", required_argument, nullptr, 'd'},
                                {"port", required_argument, nullptr, 'p'},
                                {"config", required_argument, nullptr, OptConfig},
                                {"osc", required_argument, nullptr, OptOsc},
                                {"wdt", required_argument, nullptr, OptWdt},
                                {"cp", required_argument, nullptr, OptCp},
                                {"mclr", required_argument, nullptr, OptMclr},
                                {"id", required_argument, nullptr, OptId},
                                {"quiet", no_argument, nullptr, 'q'},
                                {"force", no_argument, nullptr, OptForce},
                                {"add", no_argument, nullptr, OptAdd},
                                {"slow", required_argument, nullptr, OptSlow},
                                {"help", no_argument, nullptr, 'h'},
                                {"version", no_argument, nullptr, 'V'},
                                {nullptr, 0, nullptr, 0}};
  *done = false;
  // With opterr at 0 getopt prints nothing itself and the refusals below do the talking.
  opterr = 0;
  optind = 1;
  int c;
  // The + ends the scan at the command, so in "program x.hex -q" the -q is refused further down as
  // an unexpected argument. The : tells a missing value apart from an unknown option.
  while ((c = getopt_long(argc, argv, "+:d:p:qhV", Long, nullptr)) != -1) {
    // optarg is null for an option without a value, and a string_view can't be built from null.
    std::string_view arg = optarg ? optarg : "";
    int k;
    unsigned value;
    switch (c) {
      case 'h':
        std::fputs(Usage, stdout);
        *done = true;
        return ExitOk;
      case 'V':
        std::printf("pic8prog %s\n", PIC8PROG_VERSION);
        *done = true;
        return ExitOk;
      case 'd': {
        const char* why = "";
        // A null device gets no further than this: the refusal ends the parse.
        if ((o->device = find_device(arg, &why)) == nullptr)
          return bad_usage("device '" + std::string(arg) + "': " + why + " (" + device_cli_names() +
                           ")");
        break;
      }
      case 'p':
        if ((k = choice(arg, {"lpt1", "lpt2"})) < 0)
          return bad_usage("unknown port '" + std::string(arg) + "' (lpt1 or lpt2)");
        o->lpt = k + 1;
        break;
      case OptConfig:
        // The seven upper bits of the 12-bit word are unused in the chip.
        if (!parse_hex(arg, 0xFFF, &value))
          return bad_usage("--config takes a hex word up to 0xFFF, not '" + std::string(arg) + "'");
        o->has_config = true;
        // Masking lets through a word written with its unused bits set: 0xFFA becomes 0x01A.
        o->config = static_cast<std::uint16_t>(value & 0x1F);
        break;
      case OptOsc:
        if ((k = choice(arg, {"lp", "xt", "intrc", "extrc"})) < 0)
          return bad_usage("--osc takes lp, xt, intrc or extrc");
        // The position in the list is the oscillator code and goes in unshifted: intrc is 2.
        o->parts[0] = {ConfigOscMask, static_cast<std::uint16_t>(k)};
        break;
      case OptWdt:
        if ((k = choice(arg, {"off", "on"})) < 0) return bad_usage("--wdt takes on or off");
        // "off" is listed first, so k is nonzero for "on". Value 0 with the mask set is not the
        // same as no option: it clears a bit that the file has set.
        o->parts[1] = {ConfigWdte, static_cast<std::uint16_t>(k ? ConfigWdte : 0)};
        break;
      case OptCp:
        // The bit is 1 for protection off.
        if ((k = choice(arg, {"off", "on"})) < 0) return bad_usage("--cp takes on or off");
        // Inverted against --wdt: "on" gives value 0 under the mask, which clears ConfigCpOff when
        // the part is applied.
        o->parts[2] = {ConfigCpOff, static_cast<std::uint16_t>(k ? 0 : ConfigCpOff)};
        break;
      case OptMclr:
        if ((k = choice(arg, {"internal", "pin"})) < 0)
          return bad_usage("--mclr takes pin or internal");
        o->parts[3] = {ConfigMclre, static_cast<std::uint16_t>(k ? ConfigMclre : 0)};
        break;
      case OptId:
        if (arg.size() != 4 || !parse_hex(arg, 0xFFFF, &value))
          return bad_usage("--id takes four hex digits, not '" + std::string(arg) + "'");
        o->has_id = true;
        // The leftmost digit comes first: for 3C07 the shifts by 12, 8, 4 and 0 yield 3, C, 0 and
        // 7.
        for (int i = 0; i < 4; ++i)
          o->id[i] = static_cast<std::uint16_t>((value >> (12 - 4 * i)) & 0xF);
        break;
      case 'q': o->quiet = true; break;
      case OptForce: o->force = true; break;
      case OptAdd: o->add = true; break;
      case OptSlow:
        if (parse_slowdown(arg, &o->slow) != 0)
          return bad_usage("--slow takes a whole number from 1 to 100, not '" + std::string(arg) +
                           "'");
        break;
      case ':': return bad_usage("option '" + std::string(argv[optind - 1]) + "' needs a value");
      default:
        // For an unknown long option optopt is 0 and the word is quoted from argv; getopt has
        // already stepped past it, hence optind - 1.
        return bad_usage("unknown option '" +
                         (optopt ? std::string("-") + static_cast<char>(optopt)
                                 : std::string(argv[optind - 1])) +
                         "'");
    }
  }
  if (optind >= argc)
    return bad_usage("no command given (blank, program, verify, read, ports or off)");
  o->command = argv[optind++];
  if (o->command == "off") return ExitOk;  // its -p may follow it: off_command.cc
  // getopt has stopped at the command, so a --test behind it has to be matched by hand.
  if (o->command == "ports" && optind < argc && std::string_view(argv[optind]) == "--test") {
    o->port_test = true;
    ++optind;
  }
  bool needs_file = o->command == "program" || o->command == "verify" || o->command == "read" ||
                    o->command == "info";
  if (!needs_file && o->command != "blank" && o->command != "ports")
    return bad_usage("unknown command '" + o->command + "'");
  if (needs_file) {
    if (optind >= argc) return bad_usage(o->command + " needs a FILE");
    o->file = argv[optind++];
  }
  if (optind < argc) return bad_usage("unexpected argument '" + std::string(argv[optind]) + "'");
  return ExitOk;
}

// A trace that had to stop is said once, at the end.
std::string TraceNotice;
// The one way to the engine for the run_ functions below. The first trace notice is kept and later
// ones are let go.
DeviceResult run_job(const DeviceJob& job, CliProgress& progress) {
  DeviceResult result = run_device_job(job, progress);
  // The bar is blanked before the summary or the failure starts its line.
  progress.end();
  if (TraceNotice.empty()) TraceNotice = result.trace_notice;
  return result;
}

using Clock = std::chrono::steady_clock;
// steady_clock does not jump when the system time is set, so the seconds in a summary stay true.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The image the command line works on: its own, not the screen's records.
struct CliImage {
  FileImage file;
  // device must be set before this is called, because it is dereferenced here.
  std::uint16_t checksum() const {
    return image_checksum(file.words, file.config, file.user_code, *device);
  }
  const DeviceFacts* device = nullptr;
};

// Each ID is cut to four bits, so four characters come out whatever the upper bits hold, and they
// fit the buffer.
std::string id_text(const std::uint16_t* ids) {
  char text[8];
  std::snprintf(text, sizeof text, "%X%X%X%X", ids[0] & 0xF, ids[1] & 0xF, ids[2] & 0xF,
                ids[3] & 0xF);
  return text;
}

// The common tail of the success summaries. It needs image.device for the checksum; run_blank,
// which leaves that null, does not come here.
std::string where_text(const Options& o, const CliImage& image) {
  char text[96];
  std::snprintf(text, sizeof text, "config 0x%03X, ID %s, checksum 0x%04X, %s on LPT%d",
                image.file.config, id_text(image.file.user_code).c_str(), image.checksum(),
                o.device->name, o.lpt);
  return text;
}

// The highest word the image uses, or -1.
int highest_used_word(const FileImage& image) {
  // Searched downward, so the first hit is the highest. The search takes in the whole buffer, past
  // the device's size too, so that load_file can refuse what does not fit.
  for (int a = CodeBufferSize - 1; a >= 0; --a)
    if (image.words[a] != ErasedWord) return a;
  return -1;
}

// Leaves *image ready for a job, or says why not and returns ExitBadInput; a refused image may be
// partly filled. It runs before the ports are opened.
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
  // On a 512-word device 0x1FF still fits and 0x200 is refused. The hint is given when 1024 words
  // would hold the file: at 0x3FF, but not at 0x400.
  if (highest >= o.device->words) {
    std::fprintf(stderr, "pic8prog: %s: the file holds words up to 0x%03X%s\n", o.file.c_str(),
                 static_cast<unsigned>(highest),
                 highest < 1024 && o.device->words < 1024 ? ": use -d 12c509" : "");
    return ExitBadInput;
  }
  FileImage& f = image->file;
  // The order of these steps decides which value wins: the file's or else the default, then
  // --config, then the single parts, whichever way round the options were typed.
  if (!f.has_config) f.config = 0x000A;
  if (!f.has_user_code)
    for (auto& id : f.user_code) id = 0xF;
  if (o.has_config) f.config = o.config;
  // Clearing the mask first lets a part lower bits as well as raise them: --osc xt turns 0x00A
  // into 0x008 and then, with value 1, into 0x009.
  for (const ConfigPart& part : o.parts)
    f.config = static_cast<std::uint16_t>((f.config & ~part.mask) | part.value);
  if (o.has_id)
    for (int i = 0; i < 4; ++i) f.user_code[i] = o.id[i];
  return ExitOk;
}

// What is attached to each port, and whether a box answers there.
int list_ports(const Options& o) {
  // The status starts as the failure and turns to ExitOk when a box answers on the chosen port. A
  // box on the other port is listed but does not count.
  int status = ExitNoBox;
  for (int lpt = 1; lpt <= 2; ++lpt) {
    bool answers = box_answers(lpt == 1 ? Lpt1Base : Lpt2Base);
    std::printf("%s: %s\n", ports_lpt_notice(lpt).c_str(),
                answers ? "a programmer box answers" : "no programmer box answers");
    if (answers && lpt == o.lpt) status = ExitOk;
  }
  return status;
}

// The job refers to the image's storage and holds no copy, so *image must outlive it. For a read
// the same pointers are where the chip's content arrives.
DeviceJob job_for(const Options& o, DeviceOp op, CliImage* image) {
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
int failure_status(DeviceOutcome outcome) {
  // A box that is absent or loses its supply is told apart from a bad chip; outcomes not named
  // here count as the chip's failure. Nothing is printed, as CliProgress has the words for a
  // missing box, a lost supply and a refusal.
  switch (outcome) {
    case DeviceOutcome::NoBox:
    case DeviceOutcome::SupplyLost: return ExitNoBox;
    case DeviceOutcome::Ok: return ExitOk;
    default: return ExitChipFailed;
  }
}

// The status is the same for any list, so run_verify returns this call directly while run_program
// uses it for the printing alone.
int report_differences(const DeviceResult& result, const char* what) {
  const auto& d = result.locations;
  std::fprintf(stderr, "pic8prog: %s failed: %zu difference%s\n", what, d.size(),
               d.size() == 1 ? "" : "s");
  print_locations(d);
  return ExitChipFailed;
}

int run_blank(const Options& o, CliProgress& progress, Clock::time_point start) {
  CliImage image;
  // There is no file here, but the job still needs an image to refer to, so it gets a cleared one.
  clear_file_image(&image.file);
  DeviceResult result = run_job(job_for(o, DeviceOp::Blank, &image), progress);
  if (result.outcome == DeviceOutcome::Mismatch) {
    // front() relies on a Mismatch coming with at least one location. The first is named and the
    // rest are not listed.
    const ChipLocation& where = result.locations.front();
    // The temporary strings behind c_str() live until the end of the full expression, so the
    // pointers hold through the call.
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
                 seconds_since(start));
  return ExitOk;
}

int run_program(const Options& o, CliImage& image, CliProgress& progress, Clock::time_point start) {
  DeviceResult result = run_job(job_for(o, DeviceOp::Program, &image), progress);
  if (result.outcome == DeviceOutcome::Ok) {
    if (!o.quiet)
      std::fprintf(stderr, "programmed and verified %d words, %s, %.1f s%s\n", o.device->words,
                   where_text(o, image).c_str(), seconds_since(start),
                   result.calibration_kept ? "; kept the chip's own calibration word" : "");
    return ExitOk;
  }
  // Handled before failure_status, which would give the same status but without a message.
  if (result.outcome == DeviceOutcome::Stopped) {
    std::fprintf(stderr, "pic8prog: programming stopped\n");
    return ExitChipFailed;
  }
  if (result.outcome != DeviceOutcome::Mismatch) return failure_status(result.outcome);
  // A Mismatch can carry two lists, the locations that did not take their value and the
  // differences found. Each is printed when it is not empty, and the status is the same for both.
  if (!result.unprogrammed.empty()) {
    std::fprintf(stderr, "pic8prog: %zu location%s did not program after %s last pulse\n",
                 result.unprogrammed.size(), result.unprogrammed.size() == 1 ? "" : "s",
                 result.unprogrammed.size() == 1 ? "its" : "their");
    print_locations(result.unprogrammed);
  }
  if (!result.locations.empty()) report_differences(result, "program");
  return ExitChipFailed;
}

int run_verify(const Options& o, CliImage& image, CliProgress& progress, Clock::time_point start) {
  DeviceResult result = run_job(job_for(o, DeviceOp::Verify, &image), progress);
  if (result.outcome == DeviceOutcome::Mismatch) return report_differences(result, "verify");
  if (result.outcome != DeviceOutcome::Ok) return failure_status(result.outcome);
  // For a protected chip the summary says that the words from 0x040 on were left out, so that
  // success is not taken for a full comparison.
  if (!o.quiet)
    std::fprintf(stderr, "verified %d words%s, %s, %.1f s\n", o.device->words,
                 result.protected_chip ? " (code protected: from 0x040 not compared)" : "",
                 where_text(o, image).c_str(), seconds_since(start));
  return ExitOk;
}

int run_read(const Options& o, CliProgress& progress, Clock::time_point start) {
  // The device is set because the summary's checksum needs it, and the buffers are cleared before
  // the job fills them.
  CliImage image;
  image.device = o.device;
  clear_file_image(&image.file);
  DeviceResult result = run_job(job_for(o, DeviceOp::Read, &image), progress);
  // A failed read returns before the save, so FILE is not written from an incomplete image.
  if (result.outcome != DeviceOutcome::Ok) return failure_status(result.outcome);
  // Saved as the screen's Save saves an image read from a chip, but an
  // erased chip is saved whole, as what it is; --force answers the question
  // before writing over a file.
  image.file.has_config = true;
  // The job was given pointers to the configuration word and the IDs but not to these two flags,
  // so both are set by hand once the read has succeeded.
  image.file.has_user_code = true;
  // Without --force the answer is no, and nobody is asked.
  OverwriteAnswer answer = [](const std::string&) { return false; };
  if (o.force) answer = [](const std::string&) { return true; };
  FileProblem problem;
  if (save_image_file(o.file, image.file, o.device->type, answer, &problem, true) != 0) {
    print_file_problem(o.file, problem);
    return ExitBadInput;
  }
  if (!o.quiet)
    std::fprintf(stderr, "read %d words into %s, %s, %.1f s\n", o.device->words, o.file.c_str(),
                 where_text(o, image).c_str(), seconds_since(start));
  return ExitOk;
}

}  // namespace

// Steps that can fail without hardware come first, so that a bad option, name or file is refused
// while the ports are still closed.
int run_command_line(int argc, char** argv) {
  Options o;
  bool done = false;
  int status = parse(argc, argv, &o, &done);
  // Help and version also come back as ExitOk, so done is needed to stop here.
  if (status != ExitOk || done) return status;
  // off gets the whole argv, since parse stopped at the command and has not looked at what follows
  // it.
  if (o.command == "off") return run_off_command(argc, argv);

  // Tested before the chip is read, so that no read is spent on a name that can't be saved under.
  if (o.command == "read" && image_format_of(o.file) == ImageFormat::None) {
    std::fprintf(stderr, "pic8prog: %s: File must be .HEX or .OBJ\n", o.file.c_str());
    return ExitBadInput;
  }
  if (o.command == "info") return run_info(o.file, *o.device);
  CliImage image;
  image.device = o.device;
  if (o.command == "program" || o.command == "verify") {
    if ((status = load_file(o, &image)) != ExitOk) return status;
  }

  // The guard goes in before the ports are opened, so that there is no open port without it.
  exit_guard_install();
  ports_open_from_environment();
  std::string trace = ports_trace_problem();
  // A problem with the trace is reported, and the command still goes on.
  if (!trace.empty()) std::fprintf(stderr, "pic8prog: %s\n", trace.c_str());
  if (o.command == "ports") return o.port_test ? run_port_doctor(o.lpt) : list_ports(o);

  // LinkSlowdown is a global, not part of the job, so it has to be in place before the first job
  // runs.
  LinkSlowdown = o.slow;
  CliProgress progress(o.quiet, stderr_is_terminal(), o.add, *o.device, o.lpt);
  // The clock starts after the file is loaded and the ports are open, so neither counts in the
  // seconds of a summary.
  Clock::time_point start = Clock::now();
  // One of these four matches at this point: off, info and ports have returned above.
  if (o.command == "blank") status = run_blank(o, progress, start);
  if (o.command == "program") status = run_program(o, image, progress, start);
  if (o.command == "verify") status = run_verify(o, image, progress, start);
  if (o.command == "read") status = run_read(o, progress, start);
  timer_restore();
  // Taken even when run_job has kept a notice; in that case the job's own is the one printed.
  std::string stopped = trace_take_notice();
  if (TraceNotice.empty()) TraceNotice = stopped;
  if (!TraceNotice.empty()) std::fprintf(stderr, "pic8prog: %s\n", TraceNotice.c_str());
  // A simulated chip that is not in its file did not get what was done to it.
  std::string unsaved = ports_save_problem();
  if (!unsaved.empty()) std::fprintf(stderr, "pic8prog: %s\n", unsaved.c_str());
  // An unsaved simulated chip turns success into a failure but does not hide an earlier one:
  // status 0 becomes 1, while 3 stays 3.
  return unsaved.empty() || status != ExitOk ? status : ExitChipFailed;
}
