#pragma once

// Test access to the device image and settings; pic8prog does not link it.

// Puts every record of device_image.h back to its start-up default.
void reset_device_image();
