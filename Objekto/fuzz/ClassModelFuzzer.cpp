// Fuzz target of the class-model reader: class models arrive in model export files a person opens
// and in the model cache. The model read is converted into an object model as a log-on does, and
// written as a property list, the system's own form:
// read back and written again, it must come out the same.

#include "FuzzTargetSupport.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/Converter/OBModelConverter.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

namespace {

std::string writtenText(const OBModel& model) { return PropertyList::openStepText(model.propertyList().get())->utf8(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    readRefusingQuietly([&] {
        auto classes = as<Array>(PropertyList::propertyListFromData(*Data::withBytes(data, size)));
        if (!classes)
            return;
        auto model = OBModel::modelWithPropertyList(*classes);
        if (!model)
            return;
        OBModelConverter::fbmodelForOBModel(*model);
        auto written = writtenText(*model);
        auto readBack = as<Array>(PropertyList::propertyListFromString(*String::withUTF8(written)));
        auto again = readBack ? OBModel::modelWithPropertyList(*readBack) : nullptr;
        if (!again)
            fuzzFault("the written class model does not read back: " + written);
        requireStableRoundTrip("A class model", written, writtenText(*again));
    });
    return 0;
}
