#pragma once

// Window attributes shared by every pull-down, pop-up and dialog; start-up
// composes them once with wn_colour.
extern int DialogAttr;        // 0x70 black on light grey
extern int DialogBorderAttr;  // 0x70
extern int MenuHotAttr;       // 0x7F bright white on light grey
