// The names under which the form engine's association code asks controls, display groups and
// editing contexts for themselves. The markup's text fields, pop-ups and combo boxes derive from
// the window layer's classes, which answer for them.

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/Menu.h"

namespace {

template <class Receiver>
Receiver* receiverItself(Receiver& self)
{
    return &self;
}

} // namespace

DEFINE_CATEGORY(TextField, FBQueryCompatibility, c.keyAccessor("valueField", &receiverItself<TextField>););
DEFINE_CATEGORY(PopUpButton, FBQueryCompatibility, c.keyAccessor("popUpButton", &receiverItself<PopUpButton>););
DEFINE_CATEGORY(ComboBox, FBQueryCompatibility, c.keyAccessor("comboBox", &receiverItself<ComboBox>););
DEFINE_CATEGORY(OVDisplayGroup, FBQueryCompatibility, c.keyAccessor("displayGroup", &receiverItself<OVDisplayGroup>););
DEFINE_CATEGORY(OVEditingContext, FBQueryCompatibility, c.keyAccessor("editingContext", &receiverItself<OVEditingContext>););
