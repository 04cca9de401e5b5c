/*
 * Turns the XML text of the service's answers into dictionaries and lists and hands them to
 * response objects. The walk in forEachElement carries all the reading; the scan functions for
 * dictionaries, lists and key-value pairs call each other through it for nested elements, and
 * AnswerBuilder decides how entries with the same name are kept. The readers at the end first step
 * through the SOAP body and its wrapper elements, then pass either single items or one whole
 * result to the response. No state outlives a call.
 */
#include "Linkomat/NavConcept/NavConceptExtension.h"

#include "Baserik/Maps/SRMapPresentableDictionary.h"
#include "Baserik/Markup/XMLExtension.h"
#include "Linkomat/NavConcept/SRNavConceptResponses.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

#include <functional>
#include <initializer_list>

namespace {

using ElementVisit = std::function<bool(const String& tag, const Ref<String>& contents)>;

// Visits the elements of the text in order, passing over those without name or contents, until
// the visit answers NO or no complete element follows.
void forEachElement(const String& text, const ElementVisit& visit)
{
    for (size_t position = 0;;) {
        Ref<String> tag;
        size_t stop = 0;
        Ref<String> contents = contentsForTag(text, &tag, nullptr, position, &stop);
        // The walk ends when the scanner makes no progress, since otherwise the same element would
        // be read forever.
        if (!contents || stop <= position)
            return;
        // The position moves on before the emptiness test, so that the "continue" below passes
        // over an empty element instead of meeting it again.
        position = stop;
        if (!tag || tag->length() == 0 || contents->length() == 0)
            continue;
        if (!visit(*tag, contents))
            return;
    }
}

bool beginsWithMarkup(const String& text) { return text.length() > 0 && text.characterAtIndex(0) == u'<'; }

// A missing answer, a dictionary without entries and a list without items all count as empty; an
// object of another kind does not.
bool isEmptyAnswer(const Object* answer)
{
    if (!answer)
        return true;
    if (auto* dictionary = as<const Dictionary>(answer))
        return dictionary->isEmpty();
    if (auto* list = as<const Array>(answer))
        return list->isEmpty();
    return false;
}

// An answer dictionary being built, which turns into a list when its one entry meets a namesake.
class AnswerBuilder {
public:
    // A text cannot turn the dictionary into a list: a second text of the same name replaces the
    // first.
    void addText(const String& tag, Ref<String> text)
    {
        if (!list_)
            dictionary_->setObjectForKey(text.get(), tag);
    }

    // The change to a list depends on the order of the elements. Two "A" structures alone give a
    // list of both. With a text "B" in front, the dictionary already holds two entries when the
    // second "A" arrives, so that one replaces the first "A" and the dictionary remains.
    void addStructure(const String& tag, Object* value)
    {
        if (list_) {
            list_->addObject(value);
            return;
        }
        if (dictionary_->count() == 1 && dictionary_->objectForKey(tag)) {
            list_ = make<MutableArray>();
            list_->addObject(dictionary_->objectForKey(tag));
            list_->addObject(value);
            return;
        }
        dictionary_->setObjectForKey(value, tag);
    }

    // Unlike addStructure, a second list of the same name replaces the first one rather than
    // starting a list of lists.
    void addList(const String& tag, Object* value)
    {
        if (list_)
            list_->addObject(value);
        else
            dictionary_->setObjectForKey(value, tag);
    }

    Ref<Object> result() const { return list_ ? Ref<Object>(list_) : Ref<Object>(dictionary_); }

private:
    Ref<MutableDictionary> dictionary_ = make<MutableDictionary>();
    Ref<MutableArray> list_;
};

Ref<String> soapBody(const String& text)
{
    // With the opening marker at 20, its 11 characters end at 31; a closing marker at 50 then
    // gives the 19 characters from 31. A closing marker that comes before the end of the opening
    // one is treated as if it were missing, which also keeps the length from wrapping below zero.
    Range start = text.rangeOfString(*"<soap:Body>"_s);
    Range end = text.rangeOfString(*"</soap:Body>"_s);
    if (!start.found() || !end.found() || end.location < start.end())
        return as<String>(text.copy());
    return text.substringWithRange(Range {start.end(), end.location - start.end()});
}

bool isOneOf(const String& tag, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (tag.isEqualToASCII(name))
            return true;
    }
    return false;
}

// The contents of the first element of the text, its wrapper elements read through; nil when the
// first element is none of the wrappers and not the wanted one.
Ref<String> contentsThroughWrappers(const String& text, std::initializer_list<const char*> wrappers, const char* wanted)
{
    Ref<String> level = soapBody(text);
    // Each round goes one element deeper. For the wrappers "GetCarsResponse" and "GetCarsResult"
    // and the wanted "Car", the third round returns the contents of "Car". An unexpected element
    // leaves "next" nil, which ends the loop.
    while (level) {
        Ref<String> next;
        bool isWanted = false;
        forEachElement(*level, [&](const String& tag, const Ref<String>& contents) {
            isWanted = tag.isEqualToASCII(wanted);
            if (isWanted || isOneOf(tag, wrappers))
                next = contents;
            // Answering false after the first element means that its siblings are not looked at,
            // even if one of them has the wanted name.
            return false;
        });
        if (isWanted)
            return next;
        level = next;
    }
    return nullptr;
}

// Each child of the list element with the item name gives the answer dictionary of its first
// "VALUE" element.
void scanItemList(const String& text, std::initializer_list<const char*> wrappers, const char* listTag, const char* itemTag,
    const std::function<void(Object*)>& add)
{
    Ref<String> list = contentsThroughWrappers(text, wrappers, listTag);
    if (!list)
        return;
    // Children with another name, and items without a "VALUE" element, are passed over without
    // ending the walk, so the remaining items still reach "add".
    forEachElement(*list, [&](const String& tag, const Ref<String>& contents) {
        if (tag.isEqualToASCII(itemTag)) {
            if (Ref<Object> item = scanDictionaryFromContentOfTag(*contents, *"VALUE"_s))
                add(item.get());
        }
        return true;
    });
}

// Hands the response the answer dictionary of the result element inside the response element,
// when that is the first element of the body.
template <class Response>
void scanResult(const String& text, Response* response, const char* responseTag, const char* resultTag)
{
    // With no wrappers allowed, the response element itself has to come first in the body, while
    // the result element may lie at any depth inside it. If either is missing, setResponseDic is
    // not called and the response keeps what it had.
    Ref<String> contents = response ? contentsThroughWrappers(text, {}, responseTag) : nullptr;
    Ref<Object> result = contents ? scanDictionaryFromContentOfTag(*contents, *String::withUTF8(resultTag)) : nullptr;
    if (result)
        response->setResponseDic(result.get());
}

// An answer that has turned into a list has no names to look up, so it gives nil here just as a
// missing entry does.
Object* answerEntry(Object* answer, const char* key)
{
    auto* dictionary = as<Dictionary>(answer);
    return dictionary ? dictionary->objectForKey(*String::withUTF8(key)) : nullptr;
}

// A missing coordinate, or one that is not text, reads as 0, which callers cannot tell from a real
// 0.
float floatEntry(Object* answer, const char* key)
{
    auto* text = as<String>(answerEntry(answer, key));
    return text ? text->floatValue() : 0;
}

// The entry of a route overview as a map-presentable dictionary.
Ref<Object> routeEntry(Object* values)
{
    auto* start = as<String>(answerEntry(values, "START"));
    Ref<Date> date = start ? Date::dateWithStringCalendarFormat(*start, *"%Y-%m-%dT%H:%M:%S"_s) : nullptr;
    Ref<Object> position = answerEntry(values, "EPOS");
    // An "EPOS" whose contents did not begin with "<", for instance because a blank came first,
    // was kept as text and is scanned for its elements only now.
    if (auto* text = as<String>(position.get()))
        position = scanDictionaryFromString(*text);
    auto entry = make<SRMapPresentableDictionary>();
    entry->dic()->setObjectForKey(Number::numberWithFloat(floatEntry(position.get(), "WGS84E")).get(), "x");
    entry->dic()->setObjectForKey(Number::numberWithFloat(floatEntry(position.get(), "WGS84N")).get(), "y");
    // Without a "START" text that gives a date, the entry has no "date" key at all, while "x" and
    // "y" are set in every case.
    if (date)
        entry->dic()->setObjectForKey(date.get(), "date");
    return entry;
}

} // namespace

// The order of the tests matters: plain text is kept as text whatever the element's name, so a
// "LIST" element holding only text does not become a list. A "VALUES" element that does not begin
// with "<KEY>" falls through to a nested answer dictionary.
Ref<Object> scanDictionaryFromString(const String& self)
{
    AnswerBuilder answer;
    forEachElement(self, [&](const String& tag, const Ref<String>& contents) {
        if (!beginsWithMarkup(*contents))
            answer.addText(tag, contents);
        else if (tag.hasSuffix(*"VALUES"_s) && contents->hasPrefix(*"<KEY>"_s))
            answer.addStructure(tag, scanKeyValueDicFromString(*contents).get());
        else if (tag.hasSuffix(*"LIST"_s))
            answer.addList(tag, scanListFromString(*contents).get());
        else
            answer.addStructure(tag, scanDictionaryFromString(*contents).get());
        return true;
    });
    return answer.result();
}

// The names of the children are dropped and only their order is kept. A child holding plain text
// has no elements to scan and adds an empty dictionary.
Ref<MutableArray> scanListFromString(const String& self)
{
    auto list = make<MutableArray>();
    forEachElement(self, [&](const String&, const Ref<String>& contents) {
        list->addObject(scanDictionaryFromString(*contents).get());
        return true;
    });
    return list;
}

Ref<MutableDictionary> scanKeyValueDicFromString(const String& self)
{
    auto dictionary = make<MutableDictionary>();
    Ref<String> key;
    // A "VALUE" before the first "KEY" is dropped. The key stays current after its value, so a
    // second "VALUE" replaces the first, and an empty "VALUE" leaves its key without an entry
    // because the walk passes over it.
    forEachElement(self, [&](const String& tag, const Ref<String>& contents) {
        if (tag.isEqualToASCII("KEY")) {
            key = contents;
        } else if (tag.isEqualToASCII("VALUE") && key) {
            Ref<Object> value = beginsWithMarkup(*contents) ? scanDictionaryFromString(*contents) : Ref<Object>(contents);
            dictionary->setObjectForKey(value.get(), *key);
        }
        return true;
    });
    return dictionary;
}

Ref<Object> scanDictionaryFromContentOfTag(const String& self, const String& tag)
{
    Ref<Object> found;
    forEachElement(self, [&](const String& name, const Ref<String>& contents) {
        // A direct match is taken even when its answer is empty. A match deeper down counts only
        // when it holds something; otherwise the search goes on with the next sibling.
        if (name.isEqualToString(&tag))
            found = scanDictionaryFromString(*contents);
        else if (Ref<Object> inside = scanDictionaryFromContentOfTag(*contents, tag); !isEmptyAnswer(inside.get()))
            found = inside;
        return !found;
    });
    return found;
}

// "Car" is the element whose children are the items, and only the first "Car" is read. Each item
// is handed over as soon as it is scanned, in the order of the text.
void scanNavConceptGetCarsResponseFromString(const String& self, SRNavConceptGetCarsResponse* response)
{
    if (response)
        scanItemList(self, {"GetCarsResponse", "GetCarsResult"}, "Car", "SYNC_CARv1VALUES", [&](Object* item) { response->addCarDic(item); });
}

void scanNavConceptGetWorkerResponseFromString(const String& self, SRNavConceptGetWorkerResponse* response)
{
    if (response)
        scanItemList(self, {"GetWorkerResponse", "GetWorkerResult"}, "Worker", "SYNC_WORKERv1VALUES",
            [&](Object* item) { response->addWorkerDic(item); });
}

void scanNavConceptGetPosesResponseFromString(const String& self, SRNavConceptGetPosesResponse* response)
{
    if (response)
        scanItemList(self, {"GetPOSesResponse", "GetPOSesResult"}, "Pos", "SYNC_POSVALUES", [&](Object* item) { response->addPositionDic(item); });
}

void scanNavConceptGetEventsResponseFromString(const String& self, SRNavConceptGetEventsResponse* response)
{
    if (response)
        scanItemList(self, {"GetEventsResponse", "GetEventsResult"}, "Events", "EVENTENTRYVALUES",
            [&](Object* item) { response->addEventDic(item); });
}

// The items are found as in the other list readers, but each passes through routeEntry first, so
// the response receives map points instead of the raw answer dictionaries.
void scanNavConceptGetRoutesOverviewResponseFromString(const String& self, SRNavConceptGetRoutesOverviewResponse* response)
{
    if (response)
        scanItemList(self, {"GetRoutesOverviewResponse", "GetRoutesOverviewResult"}, "Routes", "ROUTEENTRYVALUES",
            [&](Object* item) { response->addMapPresentableDic(routeEntry(item).get()); });
}

void scanNavConceptGetMinMaxPosResponseFromString(const String& self, SRNavConceptGetMinMaxPosResponse* response)
{
    if (!response)
        return;
    // The result element is itself the wanted one here, since the two ids lie directly inside it
    // and there are no items to walk.
    Ref<String> result = contentsThroughWrappers(self, {"GetMinMaxPosIdsResponse"}, "GetMinMaxPosIdsResult");
    if (!result)
        return;
    Ref<Object> answer = scanDictionaryFromString(*result);
    // An id holding nested elements instead of text is passed on as nil. Both setters run once the
    // result element is found, so values from an earlier answer do not survive.
    response->setMin(as<String>(answerEntry(answer.get(), "MinID")));
    response->setMax(as<String>(answerEntry(answer.get(), "MaxID")));
}

// This reader and those below differ only in the element names, which have to match exactly,
// including the plural "Orders".
void scanNavConceptItemAddOrderResponseFromString(const String& self, SRNavConceptItemAddOrderResponse* response)
{
    scanResult(self, response, "ItemAddOrdersResponse", "ItemAddOrdersResult");
}

void scanNavConceptDeleteOrderResponseFromString(const String& self, SRNavConceptDeleteOrderResponse* response)
{
    scanResult(self, response, "DeleteOrdersResponse", "DeleteOrdersResult");
}

void scanNavConceptGetOrdersResponseFromString(const String& self, SRNavConceptGetOrdersResponse* response)
{
    scanResult(self, response, "GetOrdersResponse", "GetOrdersResult");
}

void scanNavConceptSendMessageResponseFromString(const String& self, SRNavConceptSendMessageResponse* response)
{
    scanResult(self, response, "SendMessageResponse", "SendMessageResult");
}

void scanNavConceptSendFileResponseFromString(const String& self, SRNavConceptSendFileResponse* response)
{
    scanResult(self, response, "SendFileResponse", "SendFileResult");
}
