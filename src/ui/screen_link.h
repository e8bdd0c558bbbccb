#pragma once
#include "programmer/link.h"

// The screen's link: LptBase, at ScreenSlowdown.
LinkSettings screen_link();
