#pragma once

// Test access to the screen's records; pic8prog does not link it.

// Puts every pop-up record of the dialogs and the file commands back to
// closed (a run that ran out of keys leaves one open, and the next starts on
// a fresh screen where its window no longer exists).
void reset_dialogs();
