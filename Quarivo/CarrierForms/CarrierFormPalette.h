#pragma once

// The designer's palette as the carrier form windows see it: the designer registers how it is
// shown, since the palette is made on first use only. Without one the window's "Palette" command
// shows nothing.
using CarrierFormPaletteShower = void (*)();

// Registers how the palette is shown (for the process); nullptr removes it.
void setCarrierFormPaletteShower(CarrierFormPaletteShower shower);
// The registered shower; nullptr when none is.
CarrierFormPaletteShower carrierFormPaletteShower();
