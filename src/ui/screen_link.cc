#include "ui/screen_link.h"

#include "model/device_image.h"

LinkSettings screen_link() { return {LptBase, ScreenSlowdown, nullptr}; }
