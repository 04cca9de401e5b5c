/*
 * Holds two independent tables: the box identifiers that the user may see and a module prefix for
 * each box. Log-on code fills them through the setters, and the queries only read them. Before
 * anything is set, each box is accessible and none has a prefix.
 */
#include "Desivo/Access/UIAuthenticator.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UIAuthenticator, Object, );

UIAuthenticator::UIAuthenticator() = default;

UIAuthenticator::~UIAuthenticator() = default;

UIAuthenticator& UIAuthenticator::sharedAuthenticator()
{
    static const Ref<UIAuthenticator> shared = make<UIAuthenticator>();
    return *shared;
}

// nil and an empty list are opposites: nil opens every box, an empty list none. Entries without a
// "box.identifier" are passed over, so a list of only such entries also closes every box.
void UIAuthenticator::setUserBoxEntries(const Array* entries)
{
    if (!entries) {
        array_ = nullptr;
        return;
    }
    auto identifiers = MutableArray::array();
    for (const auto& entry : *entries)
        if (auto identifier = entry->valueForKeyPath(*"box.identifier"_s))
            identifiers->addObject(identifier.get());
    array_ = identifiers;
}

bool UIAuthenticator::currentUserHasAccessToBox(const Object* boxIdentifier) const { return !array_ || array_->containsObject(boxIdentifier); }

void UIAuthenticator::setModulePrefixForBoxWithIdentifier(String* prefix, Object* boxIdentifier)
{
    // A nil prefix is ignored and does not remove an earlier one; a second prefix for the same box
    // replaces the first.
    if (!prefix || !boxIdentifier)
        return;
    if (!boxToModulePrefixDic_)
        boxToModulePrefixDic_ = MutableDictionary::dictionary();
    boxToModulePrefixDic_->setObjectForKey(prefix, *boxIdentifier);
}

String* UIAuthenticator::modulePrefixForBoxIdentifier(const Object* boxIdentifier) const
{
    if (!boxToModulePrefixDic_ || !boxIdentifier)
        return nullptr;
    return as<String>(boxToModulePrefixDic_->objectForKey(*boxIdentifier));
}
