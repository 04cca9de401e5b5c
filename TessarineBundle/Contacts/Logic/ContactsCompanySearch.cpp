/*
 * Turns the two quick searches into qualifiers for a fetch. Both methods collect up to two
 * criteria in an array, one for the chosen contact classes and one for the typed text, and join
 * them with AND. A part the user left empty adds nothing. The company search passes its text
 * through textCriterion, which chooses the keys to compare, while the person search compares the
 * name alone.
 */
#include "TessarineBundle/Contacts/Logic/ContactsCompanySearch.h"

#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/String.h"

namespace {

Ref<OVQualifier> likeQualifier(const char* key, const String& pattern, bool caseSensitive)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector("isLike:"),
        Ref<Object>(const_cast<String*>(&pattern)), caseSensitive);
}

Ref<OVQualifier> equalQualifier(const char* key, const String& text)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector("isEqualTo:"), Ref<Object>(const_cast<String*>(&text)));
}

Ref<OVQualifier> textCriterion(const String& typed, bool extensive, bool caseSensitive)
{
    Ref<String> text(const_cast<String*>(&typed));
    // The star has to go before the integer test and the equality criteria below: "*4711" is
    // compared with the identifiers as "4711", and its name pattern becomes "*4711*".
    if (text->hasPrefix(*"*"_s)) {
        text = text->substringFromIndex(1);
        extensive = true;
    }
    auto pattern = String::format(extensive ? "*%@*" : "%@*", text.get());
    auto criteria = MutableArray::array();
    // "4711" looks for either identifier equal to "4711" or a name like "4711*"; extension and
    // shortName are left out. "12 Main" takes this branch too, as its integer value is 12.
    if (text->intValue() > 0) {
        criteria->addObject(equalQualifier("creditorIdent", *text).get());
        criteria->addObject(equalQualifier("debitorIdent", *text).get());
        criteria->addObject(likeQualifier("name", *pattern, caseSensitive).get());
    } else {
        for (const char* key : {"extension", "name", "shortName"})
            criteria->addObject(likeQualifier(key, *pattern, caseSensitive).get());
    }
    return OVOrQualifier::qualifierWithQualifierArray(*criteria);
}

// The contact is of any, or all, of the classes; none chosen restricts nothing.
void addContactClassesCriterion(MutableArray& criteria, const Array* contactClasses, bool allClasses)
{
    if (contactClasses && contactClasses->count() > 0)
        criteria.addObject(OVKeyArrayQualifier::qualifierWithKey(*"contactClasses"_s, allClasses, Ref<Array>(const_cast<Array*>(contactClasses))).get());
}

} // namespace

Ref<OVQualifier> CompanyQuickSearch::qualifier() const
{
    auto criteria = MutableArray::array();
    addContactClassesCriterion(*criteria, contactClasses, allClasses);
    if (text && text->length() > 0)
        criteria->addObject(textCriterion(*text, extensive, caseSensitive).get());
    return OVAndQualifier::qualifierWithQualifierArray(*criteria);
}

Ref<OVQualifier> PersonQuickSearch::qualifier() const
{
    auto criteria = MutableArray::array();
    addContactClassesCriterion(*criteria, contactClasses, allClasses);
    if (text && text->length() > 0)
        criteria->addObject(likeQualifier("name", *String::format("*%@*", text), false).get());
    return OVAndQualifier::qualifierWithQualifierArray(*criteria);
}
