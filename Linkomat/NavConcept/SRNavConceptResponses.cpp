/*
 * Reads the outcome of an operation out of its answer dictionary. The lookups go through
 * NavConceptResponseDic to entryOf, which takes a missing or wrongly typed value for an absent
 * one, so a gap at some level of the answer comes out as nil, false or an empty list. Nothing is
 * kept between calls: the dictionary set last is read anew.
 */
#include "Linkomat/NavConcept/SRNavConceptResponses.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SRNavConceptGetCarsResponse, Object);
DEFINE_CLASS(SRNavConceptGetWorkerResponse, Object);
DEFINE_CLASS(SRNavConceptGetPosesResponse, Object);
DEFINE_CLASS(SRNavConceptGetRoutesOverviewResponse, Object);
DEFINE_CLASS(SRNavConceptGetEventsResponse, Object);
DEFINE_CLASS(SRNavConceptGetMinMaxPosResponse, Object);
DEFINE_CLASS(SRNavConceptSendMessageResponse, Object);
DEFINE_CLASS(SRNavConceptDeleteOrderResponse, Object);
DEFINE_CLASS(SRNavConceptSendFileResponse, Object);
DEFINE_CLASS(SRNavConceptItemAddOrderResponse, Object);
DEFINE_CLASS(SRNavConceptGetOrdersResponse, Object);

namespace {

// Null or anything but a dictionary gives null, so lookups can be nested without a check after
// each level.
Object* entryOf(const Object* dictionary, const char* key)
{
    auto* entries = as<const Dictionary>(dictionary);
    return entries ? entries->objectForKey(*String::withUTF8(key)) : nullptr;
}

bool isText(const Object* value, const char* text)
{
    auto* string = as<const String>(value);
    return string && string->isEqualToASCII(text);
}

// The elements of a list, or any other value itself.
void appendContents(Object* value, MutableArray& into)
{
    if (auto* list = as<Array>(value)) {
        for (const Ref<Object>& element : *list)
            into.addObject(element.get());
    } else if (value) {
        into.addObject(value);
    }
}

} // namespace

Object* NavConceptResponseDic::entry(const char* key) const { return entryOf(dic.get(), key); }

bool NavConceptResponseDic::entryIs(const char* key, const char* text) const { return isText(entry(key), text); }

bool SRNavConceptSendFileResponse::success() const
{
    // An optional, so a "FILEID" without an integer value fails just as 0 does.
    std::optional<int> fileIdent = intValueOf(response_.entry("FILEID"));
    return response_.entryIs("OK", "true") && fileIdent && *fileIdent > 0;
}

Ref<Object> SRNavConceptItemAddOrderResponse::ID() const
{
    // Walks Result, NewDataRESPONSERowVALUES, "0". With {ID:"A-5",CODE:"1"} there the answer is
    // "A-5"; another code or a missing level gives nil.
    Object* row = entryOf(entryOf(response_.entry("Result"), "NewDataRESPONSERowVALUES"), "0");
    return isText(entryOf(row, "CODE"), "1") ? Ref<Object>(entryOf(row, "ID")) : nullptr;
}

Ref<Array> SRNavConceptGetOrdersResponse::tourDics() const
{
    auto tours = make<MutableArray>();
    Object* tour = response_.entry("Tour");
    if (auto* list = as<Array>(tour)) {
        // One level of nesting is opened: [[a, b], c] gives a, b, c, while a list within an inner
        // list stays whole.
        for (const Ref<Object>& value : *list)
            appendContents(value.get(), *tours);
    } else if (auto* dictionary = as<Dictionary>(tour)) {
        for (const auto& [key, value] : *dictionary)
            appendContents(value.get(), *tours);
    }
    // A "Tour" that is neither list nor dictionary adds nothing, and the answer is empty rather
    // than nil.
    return tours;
}
