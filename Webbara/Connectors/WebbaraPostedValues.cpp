/*
 * Turns posted form texts into values of the class their attribute expects, and gives binary data
 * an address that a page can refer to. The value class name decides the path: number and date
 * classes go to the readers at the top, and everything else is passed on as posted. Connectors ask
 * first whether the post comes from the form of their control, and convert afterwards. For binary
 * data the page keeps the content in its session, and the address is built around the ident it
 * returns.
 */
#include "Webbara/Connectors/WebbaraPostedValues.h"

#include "Entavo/Model/OVAttribute.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Number.h"
#include "Webbara/HTML/SRMarkupCarrier.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/Pages/WOContentTypes.h"
#include "Webbara/Pages/WOPage.h"
#include "Webbara/Pages/WOPageExtension.h"

#include <cstdlib>
#include <string>

namespace {

// The number text with "." as its decimal separator: "," counts as one only where no "." is.
std::string numberTextWithDecimalPoint(const String& text)
{
    // "3,5" becomes "3.5", but "1.234,5" stays as it is because it has a point, and strtod then
    // stops at the comma and reads 1.234.
    std::string utf8 = text.utf8();
    if (utf8.find('.') == std::string::npos)
        for (char& character : utf8)
            if (character == ',')
                character = '.';
    return utf8;
}

// The attribute must not be null and must have a value class name; valueForPostedValue checks both
// before calling.
Ref<Object> numberForPostedText(const String& text, const OVAttribute* attribute)
{
    // Browsers post "on" for a checked box that has no value of its own.
    if (text.uppercaseString()->isEqualToASCII("ON"))
        return Number::numberWithInt(1);
    const bool decimal = attribute->valueClassName() && attribute->valueClassName()->isEqualToASCII("NSDecimalNumber");
    const bool fraction = text.rangeOfString(*webText(".")).location != NotFound || text.rangeOfString(*webText(",")).location != NotFound;
    if (decimal) {
        // strtod only finds where the number ends, and its double is thrown away, so the decimal
        // number is made from the typed digits without binary rounding. "12,50 EUR" is cut to
        // "12.50"; a text that does not start with a number is cut to nothing and gives 0.
        std::string digits = numberTextWithDecimalPoint(text);
        char* end = nullptr;
        std::strtod(digits.c_str(), &end);
        digits.resize(static_cast<size_t>(end - digits.c_str()));
        // strtod skips leading blanks but counts them in the end position, so they are still in
        // front of the digits after the cut.
        while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t'))
            digits.erase(digits.begin());
        return digits.empty() ? Ref<Object>(Number::numberWithInt(0)) : Ref<Object>(DecimalNumber::decimalNumberWithString(*webText(digits)));
    }
    if (fraction)
        return Number::numberWithDouble(std::strtod(numberTextWithDecimalPoint(text).c_str(), nullptr));
    // Reading stops at the first character that is not a digit: "42 pcs" gives 42 and "abc" gives
    // 0. A number too large for the type is held at its limit.
    return Number::numberWithLongLong(std::strtoll(text.utf8().c_str(), nullptr, 10));
}

Ref<Object> dateForPostedText(const String& text)
{
    for (const char* format : {"%d.%m.%Y", "%Y-%m-%d", "%H:%M", "%H:%M:%S", "%d.%m.%Y %H:%M", "%d.%m.%Y %H:%M:%S"})
        if (auto date = Date::dateWithStringCalendarFormat(text, *webText(format)))
            return date;
    return nullptr;
}

} // namespace

bool isPostOfFormOfIdent(const Dictionary& sessionInfo, const SRMarkupCarrier& carrier, const String* ident)
{
    String* formName = carrier.formNameForIdent(ident);
    auto* posted = as<String>(sessionInfo.objectForKey("sendingFormName"));
    return formName && posted && formName->isEqualToString(posted);
}

Ref<Object> valueForPostedValue(Object* posted, const OVAttribute* attribute)
{
    auto* text = as<String>(posted);
    if (!text || !attribute || !attribute->valueClassName())
        return Ref<Object>(posted);
    const String& valueClass = *attribute->valueClassName();
    if (valueClass.isEqualToASCII("NSNumber") || valueClass.isEqualToASCII("NSDecimalNumber"))
        return numberForPostedText(*text, attribute);
    if (valueClass.isEqualToASCII("NSCalendarDate") || valueClass.isEqualToASCII("NSDate"))
        return dateForPostedText(*text);
    return Ref<Object>(posted);
}

Ref<String> contentURLForData(Data& data, const String& contentKey, WOPage* page, const Dictionary* sessionInfo)
{
    auto content = Dictionary::withEntries({{webText("contentType"), contentTypeForImageData(data)}, {webText("value"), Ref<Object>(&data)}});
    Ref<String> sessionIdent;
    // Without a page nothing is registered and the session ident in the address stays empty. With
    // the ident "ab" the address is "<CGIPREFIX>/ab&Product$12$image" before the prefix is
    // expanded.
    if (page)
        sessionIdent = page->registerContentDicInSession(content.get(), contentKey);
    auto url = String::format("<CGIPREFIX>/%@&%@", sessionIdent ? sessionIdent : String::string(), &contentKey);
    return stringAfterReplacingCGIPrefixWithSessionInfo(*url, sessionInfo);
}
