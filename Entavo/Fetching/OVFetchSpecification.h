#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Range.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class OVQualifier;

// What to fetch: the objects of one entity (and its sub-entities) that satisfy a qualifier, in the
// order of a list of sort orderings (SRSortOrdering), optionally limited, confined to primary keys
// above a minimum, or restricted by a class-id qualifier (used only in SQL).
class OVFetchSpecification : public Object, public SRArchivingProtocol {
    OBJECT_CLASS(OVFetchSpecification)
public:
    OVFetchSpecification();
    // Expandable only when expansion is requested and the qualifier compares a plain key (no key
    // path) with a number.
    OVFetchSpecification(const String* entityName, Ref<OVQualifier> qualifier, const Array* sortOrderings,
        const String* detailKey = nullptr, bool expandable = true);
    static Ref<OVFetchSpecification> fetchSpecificationWithEntityName(const String* entityName, Ref<OVQualifier> qualifier,
        const Array* sortOrderings, const String* detailKey = nullptr, bool expandable = true);

    const Ref<String>& entityName() const noexcept { return entityName_; }
    const Ref<OVQualifier>& originalQualifier() const noexcept { return qualifier_; }
    // The stored qualifier, with "txobjectId > minimum" added in front while a minimum primary key
    // is set.
    Ref<OVQualifier> qualifier() const;
    const Ref<Array>& sortOrderings() const noexcept { return sortOrderings_; }
    const Ref<String>& detailKey() const noexcept { return detailKey_; }
    bool isExpandable() const noexcept { return isExpandable_; }
    const Ref<OVQualifier>& classIdQualifier() const noexcept { return classIdQualifier_; }
    void setClassIdQualifier(Ref<OVQualifier> qualifier) { classIdQualifier_ = std::move(qualifier); }

    // The stored limit while the user default "FetchLimitEnabled" is true, else 0 (no limit).
    int32_t fetchLimit() const;
    void setFetchLimit(int32_t limit) { fetchLimit_ = limit; }
    // Applied to every specification created afterwards.
    static void setDefaultFetchLimit(int32_t limit);
    static int32_t defaultFetchLimit();

    bool usesPrimKeyConfinement() const noexcept { return minPrimaryKey_ != nullptr; }
    const Ref<Number>& minPrimaryKey() const noexcept { return minPrimaryKey_; }
    // YES takes the minimum from the user default "PrimKeyConfinement" (a text is converted to its
    // integer value); NO removes it.
    void setUsePrimKeyConfinement(bool flag);

    // NO unless the object belongs to the named entity or one of its sub-entities; then the
    // qualifier's in-memory answer (YES without qualifier).
    virtual bool evaluateWithObject(Object* object) const;

    // A specification for the key range value ± margin (the low end not below 0) of an expandable
    // specification; nil otherwise. `range` receives the low end and the width.
    Ref<OVFetchSpecification> expandedFetchSpecificationWithMargin(uint32_t margin, Range* range = nullptr) const;

    Ref<String> description() const override;

    // An archive keeps the entity name and the detail key only, in one dictionary; qualifier,
    // sort orderings, limit and confinement come back empty.
    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver& unarchiver) override;

private:
    Ref<String> entityName_;
    Ref<OVQualifier> qualifier_;
    Ref<OVQualifier> classIdQualifier_;
    Ref<Array> sortOrderings_;
    bool isExpandable_ = false;
    Ref<String> detailKey_;
    int32_t fetchLimit_ = 0;
    Ref<Number> minPrimaryKey_;
};

// Unites fetch specifications: an object qualifies when it qualifies for any member.
class OVUnionFetchSpecification : public OVFetchSpecification {
    OBJECT_CLASS(OVUnionFetchSpecification)
public:
    OVUnionFetchSpecification() = default;
    explicit OVUnionFetchSpecification(const Array& fetchSpecifications);
    static Ref<OVUnionFetchSpecification> fetchSpecificationWithFetchSpecifications(const Array& fetchSpecifications);

    const Ref<Array>& fetchSpecifications() const noexcept { return fetchSpecifications_; }
    bool evaluateWithObject(Object* object) const override;

private:
    Ref<Array> fetchSpecifications_ = Array::array();
};
