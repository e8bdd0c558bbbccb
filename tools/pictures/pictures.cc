// Draws the pictures of the screen in the README (docs/*.svg) from the
// program's own cell screen: start-up and the command loop run on the memory
// terminal with scripted keys, against the simulated box on the virtual
// clock, exactly as the headless screen tests run them. So the pictures show
// what the code draws today.
//
//   pic8prog_pictures DIR          writes DIR/main-screen.svg, DIR/program-run.svg
//   pic8prog_pictures --check DIR  exits 1 when a file in DIR differs from
//                                  what would be written
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "model/device_image.h"
#include "model/devices.h"
#include "platform/keys.h"
#include "platform/ports/ports.h"
#include "platform/terminal/cells.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "platform/window/window_test_hooks.h"
#include "tests/support/startup_support.h"
#include "tools/pictures/screen_svg.h"

namespace {

// A PIC12C508 program that blinks an LED on GP0, as a user would load it;
// the last word is the chip's factory calibration MOVLW, which the simulated
// blank chip holds already.
const std::uint16_t Blink[] = {
    0x025,  // MOVWF OSCCAL
    0xC3E,  // MOVLW 0x3E
    0x006,  // TRIS GPIO: GP0 an output
    0x506,  // loop: BSF GPIO,0
    0x909,  // CALL delay
    0x406,  // BCF GPIO,0
    0x909,  // CALL delay
    0xA03,  // GOTO loop
    0x000,  // NOP
    0x2F0,  // delay: DECFSZ 0x10,F
    0xA09,  // GOTO delay
    0x800,  // RETLW 0
};
constexpr std::uint16_t CalibrationWord = 0xC80;

// Runs start-up, then the command loop on these keys until the program waits
// for one more: the screen at that moment is the picture.
std::string picture(const std::vector<KeyCode>& script, bool load_blink) {
  fresh_program("sim", "none", nullptr);
  term_use_memory();
  wn_reset();
  std::string svg;
  if (start_up() != 0) return svg;
  if (load_blink) {
    for (std::size_t a = 0; a < sizeof Blink / sizeof Blink[0]; a++) CodeBuffer[a] = Blink[a];
    CodeBuffer[device_facts(DeviceType).words - 1] = CalibrationWord;
  }
  if (run_loop_until_keys_end(script) == 0) svg = screen_svg(ScreenCells);
  ports_close();
  return svg;
}

struct Picture {
  const char* file;
  std::string svg;
};

std::vector<Picture> all_pictures() {
  std::vector<Picture> pictures;
  // The main screen, waiting on the menu bar.
  pictures.push_back({"main-screen.svg", picture({}, false)});
  // Edit, Program Memory shows the image in the memory view; Esc leaves the
  // editor, Right twice walks to the Program pull-down and P programs: the
  // picture is taken at "Done, Hit any key" of the Verify that follows.
  pictures.push_back({"program-run.svg", picture({key_for_char('e'), key_for_char('p'), KeyEsc,
                                                  KeyRight, KeyRight, key_for_char('p')},
                                                 true)});
  return pictures;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: pic8prog_pictures [--check] DIR\n");
    return 2;
  }
  std::string dir = argv[argc - 1];
  int status = 0;
  for (const Picture& p : all_pictures()) {
    std::string path = dir + "/" + p.file;
    if (p.svg.empty()) {
      std::fprintf(stderr, "%s: the program did not reach the screen to draw\n", p.file);
      status = 1;
    } else if (check) {
      if (read_file(path) != p.svg) {
        std::fprintf(stderr,
                     "%s differs from the screen the program draws now; run `make pictures`\n",
                     path.c_str());
        status = 1;
      }
    } else {
      std::ofstream out(path, std::ios::binary);
      out << p.svg;
      if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", path.c_str());
        status = 1;
      }
    }
  }
  return status;
}
