/*
 * Keeps one function pointer for the process, null until set; callers have to test it before
 * calling.
 */
#include "Quarivo/CarrierForms/CarrierFormPalette.h"

namespace {

CarrierFormPaletteShower& registeredPaletteShower()
{
    static CarrierFormPaletteShower shower = nullptr;
    return shower;
}

} // namespace

void setCarrierFormPaletteShower(CarrierFormPaletteShower shower) { registeredPaletteShower() = shower; }

CarrierFormPaletteShower carrierFormPaletteShower() { return registeredPaletteShower(); }
