/*
 * Forwards the window library's terminal calls through the ActiveTerminal table, which starts out
 * as the real terminal's, so changing that one pointer redirects all later calls made here.
 */
#include "platform/terminal/terminal.h"

#include "platform/terminal/terminal_backend.h"

const TerminalBackend* ActiveTerminal = &RealTerminal;

int video_50_rows(std::string* why) { return ActiveTerminal->video_50_rows(why); }
void video_default_mode() { ActiveTerminal->video_default_mode(); }
void term_refresh() { ActiveTerminal->refresh(); }
void term_refresh_due() { ActiveTerminal->refresh_due(); }
KeyCode term_read_key() { return ActiveTerminal->read_key(); }
bool term_key_waiting() { return ActiveTerminal->key_waiting(); }
void term_bell() { ActiveTerminal->bell(); }
