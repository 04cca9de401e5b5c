#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>

class PopUpButton;
class View;

// The accessory of the model editor's upload panel ("PlatformAccessory"), built in code: the caption
// "Platform:" beside the pop-up of the Linux platforms this system is built for, each item tagged
// with the platform identifier a classes bundle is stored under. The running machine's platform is
// chosen first.
namespace PlatformAccessory {

inline constexpr int32_t LinuxX86_64 = 1;
inline constexpr int32_t LinuxAArch64 = 2;

struct Views {
    Ref<View> platformAccessoryView;
    Ref<PopUpButton> platformPopUp;
};

Views load();
// The identifier of the chosen item; 0 when none is chosen.
int32_t chosenPlatform(const PopUpButton& platformPopUp);

} // namespace PlatformAccessory
