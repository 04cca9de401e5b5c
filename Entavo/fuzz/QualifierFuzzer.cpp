// Fuzz target of the qualifier text parser: qualifier texts come from form descriptions, display
// groups and what a person types in a search. A qualifier read is printed, read back and printed
// again: both prints must be the same; it is evaluated on a row as a fetch in memory would.

#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "FuzzTargetSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

namespace {

const OVEntity& orderEntity()
{
    static const Ref<OVModel> model = [] {
        SRErrorManager::setRaiseImmediately(false);
        return OVModel::modelWithPath(*String::withUTF8(FUZZ_MODEL_DIRECTORY));
    }();
    static const Ref<OVEntity> entity = model->entityNamed(*String::withUTF8("Order"));
    return *entity;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    const OVEntity& entity = orderEntity();
    readRefusingQuietly([&] {
        auto qualifier = OVQualifier::qualifierWithQualifierString(*String::withUTF8(fuzzInputText(data, size)), entity, true, nullptr);
        if (!qualifier)
            return;
        auto printed = qualifier->description();
        auto again = OVQualifier::qualifierWithQualifierString(*printed, entity, true, nullptr);
        if (!again)
            fuzzFault("the printed qualifier \"" + printed->utf8() + "\" does not read back");
        requireStableRoundTrip("A qualifier", printed->utf8(), again->description()->utf8());
        auto row = Dictionary::withEntries({{String::withUTF8("id"), Number::numberWithInt(3)}, {String::withUTF8("customerId"), String::withUTF8("B7")}});
        qualifier->evaluateWithObject(row.get());
    });
    return 0;
}
