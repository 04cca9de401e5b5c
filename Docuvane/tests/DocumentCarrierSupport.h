#pragma once

// Small carriers standing in for the formula, image, table and plug-in kinds while registered in
// place of the library's, and text objects made in a section: shared by the tests, the fuzz
// targets and the benchmarks, whatever model their context has (no test framework here).

#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMFormulaAttachment.h"
#include "Docuvane/Documents/SDMTextAttachment.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A null pointer reads as "nil", so an expectation can compare a missing value as text instead of
// crashing on it.
inline std::string textOf(Object* value) { return value ? textOfValue(nilForNull(value)) : "nil"; }

// A carrier of the tests: the record (or none), the attributes it was made with, the element it
// writes. Formulas are numbered, boxed and captioned by their attributes.
class TestCarrier : public SDMFormulaAttachment {
public:
    // Contents missing from the request become String::string() and missing attributes an empty
    // dictionary, so the methods below can use both without a null check. The cast is there
    // because the request offers a const pointer while the member holds a non-const one.
    TestCarrier(std::string kind, const String* kindAttribute, Ref<OVObject> record, const SDMCarrierRequest& request)
        : kind_(std::move(kind))
        , kindAttribute_(kindAttribute)
        , record_(std::move(record))
        , contents_(request.contents ? Ref<String>(const_cast<String*>(request.contents)) : String::string())
        , attributes_(request.attributes ? MutableDictionary::withDictionary(*request.attributes) : MutableDictionary::dictionary())
    {
    }

    // A record assigned later through the public member wins over the one passed at construction.
    OVObject* textObject() const override { return record ? record.get() : record_.get(); }
    std::string elementName() const override { return kind_; }
    const String* kindAttributeName() const override { return kindAttribute_; }
    Ref<String> elementContents() const override { return contents_; }
    bool isNumbered() const override { return numbered; }
    int multilineSeparation() const override { return flag("multilineSeparation"); }
    // A null label is kept as "nil", which tells it apart from an empty text and from a label
    // never set.
    void setLabel(String* text) override { label = text ? text->utf8() : "nil"; }
    std::optional<double> minLeftMarginToCompareSymbol() const override { return compareMargin; }
    double minWidth() const override { return width; }
    void setLeftMarginToCompareSymbol(double margin) override { leftMargin = margin; }
    void setBorderWidth(double border) override { borderWidth = border; }
    // The order is fixed, with the record's key first. It comes from the record passed at
    // construction, not from one assigned later. The remaining attributes are written for formulas
    // alone, and just when they say something: a numbered formula with a separation of 2 gives
    // isNumbered "1" and multilineSeparation "2", while a separation of 0 or an empty caption is
    // left out.
    std::vector<ElementAttribute> elementAttributes() const override
    {
        std::vector<ElementAttribute> attributes;
        if (record_)
            attributes.push_back({"txobjectId", record_->primaryKey()->description(), false});
        if (kind_ == "formula") {
            if (numbered)
                attributes.push_back({"isNumbered", "1"_s, false});
            if (flag("isBoxed"))
                attributes.push_back({"isBoxed", "1"_s, false});
            if (int separation = flag("multilineSeparation"); separation > 0)
                attributes.push_back({"multilineSeparation", String::withUTF8(std::to_string(separation)), false});
            if (auto* caption = as<String>(attributes_->objectForKey("caption")); caption && caption->length() > 0)
                attributes.push_back({"caption", caption, true});
        }
        return attributes;
    }
    std::string attribute(const char* name) const { return textOf(attributes_->objectForKey(name)); }
    // Only a String value counts: a missing attribute or one of another type gives 0, and the text
    // "2" gives 2.
    int flag(const char* name) const
    {
        auto* value = as<String>(attributes_->objectForKey(name));
        return value ? value->intValue() : 0;
    }

    bool numbered = false;
    // A record given later, as a numbered formula's in the styling tests.
    Ref<OVObject> record;
    std::string label;
    std::optional<double> compareMargin;
    double width = 0;
    // The margin and the border start at -1 so that a value of 0 set by the code under test can be
    // told from no call at all.
    double leftMargin = -1;
    double borderWidth = -1;

private:
    std::string kind_;
    // Not owned: the name has to outlive the carrier. The makers below pass the address of the
    // name each attribute function returns.
    const String* kindAttribute_;
    Ref<OVObject> record_;
    Ref<String> contents_;
    Ref<MutableDictionary> attributes_;
};

// Returns null when the context refuses the insertion, and the section is then left untouched,
// because the relationship is set only after the record is in the context.
inline Ref<OVObject> newTextObjectOfSection(OVObject& section, const char* entityName)
{
    OVEditingContext* context = section.editingContext();
    auto record = context->createObjectForEntity(context->entityNamed(*text(entityName), false).get());
    if (!context->insertObject(*record))
        return nullptr;
    section.addObjectToBothSidesOfRelationshipWithKey(record.get(), *text("textObjects"));
    return record;
}

// The test carriers of formulas, images, tables and plug-ins, registered while it lives in place
// of the library's. Images
// refuse without a record; a numbered formula without one makes its record; copies make new
// records.
class RegisteredTestCarriers {
public:
    RegisteredTestCarriers()
    {
        // The current makers have to be read before the registrations below replace them;
        // otherwise the destructor would put the test's own makers back.
        for (const char* kind : {"formula", "image", "table", "plugIn"})
            before_.emplace_back(kind, SDMCarrierRegistry::carrierMaker(kind));
        SDMCarrierRegistry::registerCarrier("formula", [](const SDMCarrierRequest& request) -> Ref<SDMTextAttachment> {
            Ref<OVObject> record = request.record;
            auto* numberedText = request.attributes ? as<String>(request.attributes->objectForKey("isNumbered")) : nullptr;
            // An isNumbered text in the attributes decides alone, so "0" makes the formula
            // unnumbered even if its record says otherwise. Without that text the record decides,
            // and with neither the formula is unnumbered.
            bool numbered = numberedText ? numberedText->intValue() > 0 : record && record->boolForKey(*text("isNumbered"));
            // Clearing both values before the next check means that a copied formula starts
            // unnumbered and gets no record here.
            if (request.createCopy) {
                numbered = false;
                record = nullptr;
            }
            if (numbered && !record)
                record = newTextObjectOfSection(*request.section, "SDM_Formula");
            auto carrier = make<TestCarrier>("formula", &SDMFormulaAttributeName(), record, request);
            carrier->numbered = numbered;
            return carrier;
        });
        SDMCarrierRegistry::registerCarrier("image", [](const SDMCarrierRequest& request) -> Ref<SDMTextAttachment> {
            if (!request.record)
                return nullptr;
            Ref<OVObject> record = request.record;
            // A copied image gets a record of its own with the caption carried over, so the
            // original's record is not shared between two carriers.
            if (request.createCopy) {
                record = newTextObjectOfSection(*request.section, "SDM_Image");
                record->takeValueForKey(request.record->valueForKey(*text("caption")).get(), text("caption").get());
            }
            return make<TestCarrier>("image", &SDMImageAttributeName(), record, request);
        });
        SDMCarrierRegistry::registerCarrier("table", [](const SDMCarrierRequest& request) -> Ref<SDMTextAttachment> {
            // A table never makes a record: a copy goes without, and otherwise the request's
            // record is passed on, if there is one.
            return make<TestCarrier>("table", &SDMTableAttributeName(), request.createCopy ? nullptr : Ref<OVObject>(request.record), request);
        });
        SDMCarrierRegistry::registerCarrier("plugIn", [](const SDMCarrierRequest& request) -> Ref<SDMTextAttachment> {
            // A plug-in gets a new record both for a copy and when the request brings none.
            Ref<OVObject> record = request.record && !request.createCopy ? Ref<OVObject>(request.record) : newTextObjectOfSection(*request.section, "SDM_TextPlugIn");
            return make<TestCarrier>("plugIn", &SDMPlugInAttributeName(), record, request);
        });
    }
    ~RegisteredTestCarriers()
    {
        // An empty maker means that the kind had none before, so it is unregistered instead of
        // being given an empty one.
        for (const auto& [kind, maker] : before_)
            maker ? SDMCarrierRegistry::registerCarrier(kind, maker) : SDMCarrierRegistry::unregisterCarrier(kind);
    }
    // A copy would put the saved makers back a second time, possibly while the other object still
    // relies on its own.
    RegisteredTestCarriers(const RegisteredTestCarriers&) = delete;
    RegisteredTestCarriers& operator=(const RegisteredTestCarriers&) = delete;

private:
    // The makers the library registered, back when the test's go.
    std::vector<std::pair<std::string, SDMCarrierMaker>> before_;
};
