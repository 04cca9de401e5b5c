/*
 * Joins qualifiers with AND and OR and negates them, both for in-memory evaluation and as readable
 * text. The two array factories merge members of their own kind into one flat list and return
 * something simpler when fewer than two remain. Evaluation then walks that list through the
 * members' virtual methods, so nested trees are handled by recursion. The list must hold
 * qualifiers only, because the walking methods cast its elements without checking; the factories
 * filter for this, and code adding through qualifiers() has to do the same.
 */
#include "Entavo/Qualifiers/OVQualifier.h"

#include "Entavo/Qualifiers/OVIntermediateQualifier.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OVCompoundQualifier, OVQualifier);
DEFINE_CLASS(OVAndQualifier, OVCompoundQualifier);
DEFINE_CLASS(OVOrQualifier, OVCompoundQualifier);
DEFINE_CLASS(OVNotQualifier, OVQualifier);

namespace {

// The members with those of the same kind replaced by their own members; nil for none, the
// member itself for one.
template <class Compound>
Ref<OVQualifier> flattened(const Array& members)
{
    // One level of merging is enough for members made by the factories, as those are already flat.
    // For an and-qualifier, [A, (B AND C), (D OR E)] becomes [A, B, C, (D OR E)]. Elements that
    // are no qualifiers are dropped.
    auto compound = make<Compound>();
    for (const Ref<Object>& member : members) {
        if (auto* same = as<Compound>(member.get()))
            compound->qualifiers()->addObjectsFromArray(*same->qualifiers());
        else if (as<OVQualifier>(member.get()))
            compound->qualifiers()->addObject(member.get());
    }
    size_t count = compound->qualifiers()->count();
    if (count == 0)
        return nullptr;
    // Counted after merging and dropping, so a longer input can still end here with a single
    // member.
    if (count == 1)
        return Ref<OVQualifier>(as<OVQualifier>(compound->qualifiers()->objectAtIndex(0)));
    return compound;
}

// Intermediate qualifiers only restrict SQL; in memory they are skipped.
bool isEvaluatedInMemory(const Object& member)
{
    return !dynamic_cast<const OVIntermediateQualifier*>(&member);
}

// Members joined by the connective; compound members in brackets so that the text parses back.
Ref<String> joinedDescription(const Array& members, const char* connective)
{
    Ref<MutableString> text = MutableString::string();
    for (const Ref<Object>& member : members) {
        if (text->length() > 0)
            text->appendFormat(" %s ", connective);
        bool compound = as<OVCompoundQualifier>(member.get());
        text->appendString(*(compound ? String::format("(%@)", member) : descriptionOf(member.get())));
    }
    return text;
}

} // namespace

Ref<OVQualifier> OVAndQualifier::qualifierWithQualifierArray(const Array& qualifiers)
{
    // Hands back the very same object, even if it is itself an and-qualifier, which flattened
    // would rebuild as a new one.
    if (qualifiers.count() == 1)
        return Ref<OVQualifier>(as<OVQualifier>(qualifiers.objectAtIndex(0)));
    return flattened<OVAndQualifier>(qualifiers);
}

bool OVCompoundQualifier::isComplexKeyQualifier() const
{
    for (const Ref<Object>& member : *qualifiers_)
        if (static_cast<const OVQualifier&>(*member).isComplexKeyQualifier())
            return true;
    return false;
}

// One member that can never hold is enough to make the whole conjunction fail. The or-qualifier
// has no such override and keeps the inherited NO.
bool OVAndQualifier::isNoResultQualifier() const
{
    for (const Ref<Object>& member : *qualifiers_)
        if (static_cast<const OVQualifier&>(*member).isNoResultQualifier())
            return true;
    return false;
}

// Stops at the first member that fails. With no members, or only skipped intermediate ones, the
// answer is YES.
bool OVAndQualifier::evaluateWithObject(Object* object) const
{
    for (const Ref<Object>& member : *qualifiers_)
        if (isEvaluatedInMemory(*member) && !static_cast<const OVQualifier&>(*member).evaluateWithObject(object))
            return false;
    return true;
}

Ref<String> OVAndQualifier::description() const
{
    return joinedDescription(*qualifiers_, "AND");
}

Ref<OVQualifier> OVOrQualifier::qualifierWithQualifierArray(const Array& qualifiers)
{
    if (qualifiers.count() == 1)
        return Ref<OVQualifier>(as<OVQualifier>(qualifiers.objectAtIndex(0)));
    return flattened<OVOrQualifier>(qualifiers);
}

// Stops at the first member that holds. With no members, or only skipped intermediate ones, the
// answer is NO.
bool OVOrQualifier::evaluateWithObject(Object* object) const
{
    for (const Ref<Object>& member : *qualifiers_)
        if (isEvaluatedInMemory(*member) && static_cast<const OVQualifier&>(*member).evaluateWithObject(object))
            return true;
    return false;
}

Ref<String> OVOrQualifier::description() const
{
    return joinedDescription(*qualifiers_, "OR");
}

OVNotQualifier::OVNotQualifier(Ref<OVQualifier> qualifier) : qualifier_(std::move(qualifier)) {}

// The qualifier must not be nil, since the methods below use it unchecked; several factories can
// return nil, so test their result first.
Ref<OVNotQualifier> OVNotQualifier::qualifierWithQualifier(Ref<OVQualifier> qualifier)
{
    return make<OVNotQualifier>(std::move(qualifier));
}

bool OVNotQualifier::isComplexKeyQualifier() const
{
    return qualifier_->isComplexKeyQualifier();
}

bool OVNotQualifier::evaluateWithObject(Object* object) const
{
    return !qualifier_->evaluateWithObject(object);
}

Ref<String> OVNotQualifier::description() const
{
    return String::format("NOT (%@)", qualifier_);
}
