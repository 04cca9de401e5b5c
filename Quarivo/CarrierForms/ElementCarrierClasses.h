#pragma once

// Registers the carrier class of every element kind (elementCarrierClass).
void registerElementCarrierClasses();
