// Fuzz target of form descriptions, which are read from records that other users write: the
// description is read as a property list into a form, written, read again and written again, and
// both texts must be the same; the form's markup is made as the window layer asks for it.

#include "Desivo/Forms/UIForm.h"
#include "FuzzTargetSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

namespace {

std::string writtenText(const Dictionary& description)
{
    auto form = UIForm::formWithPropertyList(description);
    return form ? PropertyList::openStepText(form->propertyList().get())->utf8() : std::string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    readRefusingQuietly([&] {
        auto description = as<Dictionary>(PropertyList::propertyListFromData(*Data::withBytes(data, size)));
        if (!description)
            return;
        auto form = UIForm::formWithPropertyList(*description);
        if (!form)
            return;
        form->markup();
        auto written = PropertyList::openStepText(form->propertyList().get());
        auto readBack = as<Dictionary>(PropertyList::propertyListFromString(*written));
        auto again = readBack ? writtenText(*readBack) : std::string();
        requireStableRoundTrip("A form description", written->utf8(), again);
    });
    return 0;
}
