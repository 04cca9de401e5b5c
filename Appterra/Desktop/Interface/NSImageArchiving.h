#pragma once

// Images in the system archive: an image travels as "NSImage" with one data object, its PNG data,
// and is read back as the image made from that data (nil for data that is no image).
void registerImageArchiving();
