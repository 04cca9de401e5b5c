/*
 * Manages the pages of a tab view: a page is a dictionary with a label, a form of its own and,
 * optionally, a box, which is a form taken from a set of box records. Reading turns stored form
 * records into live forms, and writing turns them back. After reading, extractBoxInfo fills in the
 * boxes that pages name by identifier, so it has to run before setModulePrefix and markup for
 * those boxes to count. Rendering then picks between box and own form by the current user's
 * access.
 */
#include "Desivo/Elements/UITabViewElement.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Access/UIAuthenticator.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Controllers/UIController.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"

#include <algorithm>
#include <string>

DEFINE_CLASS(UITabViewElement, UIElement, );

namespace {

// A page's "label" and "boxidentifier" are texts; "uiform" and "uibox" hold live forms in memory
// and plain records when stored.
constexpr std::string_view pageLabelKey = "label";
constexpr std::string_view pageFormKey = "uiform";
constexpr std::string_view pageBoxIdentifierKey = "boxidentifier";
constexpr std::string_view pageBoxKey = "uibox";

// The box records whose pages are being resolved on this thread: a box that shows itself on one
// of its pages, directly or through other boxes, is not resolved again.
thread_local std::vector<const Dictionary*> boxRecordsBeingResolved;

bool userMaySeeBox(const UIForm& box) { return UIAuthenticator::sharedAuthenticator().currentUserHasAccessToBox(box.identifier()); }

// The record that a box name resolves to: of all records with the same "name", the one with the
// greatest "txmoduleId" (by value: stored property lists hold the identities as texts, and "12"
// must win over "7"); a record without name stands for itself.
const Dictionary* recordOfHighestModule(const Dictionary& boxes, const Dictionary& record)
{
    auto* name = record.objectForKey("name");
    if (!name)
        return &record;
    const Dictionary* highest = nullptr;
    long long highestModule = 0;
    auto candidates = boxes.allValues();
    for (const auto& candidate : *candidates) {
        auto* candidateRecord = as<Dictionary>(candidate.get());
        if (!candidateRecord || !isEqual(candidateRecord->objectForKey("name"), name))
            continue;
        long long module = integerForKey(*candidateRecord, "txmoduleId");
        // The first match is taken whatever its number, even a negative one. With 7, 12 and 9 in
        // that order, 7 is taken, 12 replaces it and 9 is passed over; of two equal numbers the
        // one met later wins.
        if (!highest || module >= highestModule) {
            highest = candidateRecord;
            highestModule = module;
        }
    }
    return highest ? highest : &record;
}

// The page's form read from its stored record; "uiform" is always a form, "uibox" a form or absent.
Ref<MutableDictionary> pageOfRecord(const Dictionary& record)
{
    // Starting from a copy of the record keeps entries that this element does not know, so they
    // survive reading and writing.
    auto page = MutableDictionary::withDictionary(record);
    // A page without its form record reads as one with an empty record, so that its form is
    // written as it reads back.
    auto form = make<UIForm>();
    auto* formRecord = as<Dictionary>(record.objectForKey(pageFormKey));
    form->initWithPropertyList(formRecord ? *formRecord : *MutableDictionary::dictionary());
    page->setObjectForKey(form.get(), pageFormKey);
    if (auto* boxRecord = as<Dictionary>(record.objectForKey(pageBoxKey)))
        page->setObjectForKey(UIForm::formWithPropertyList(*boxRecord).get(), pageBoxKey);
    else if (record.objectForKey(pageBoxKey))
        page->removeObjectForKey(*String::withUTF8(pageBoxKey));
    return page;
}

Ref<MutableDictionary> recordOfPage(const Dictionary& page)
{
    // The forms are replaced in a copy; doing it in the page itself would take the live forms from
    // the element.
    auto record = MutableDictionary::withDictionary(page);
    for (auto key : {pageFormKey, pageBoxKey})
        if (auto* form = as<UIForm>(page.objectForKey(key)))
            record->setObjectForKey(form->propertyList().get(), key);
    return record;
}

void setOrRemoveEntry(MutableDictionary& page, const String* value, std::string_view key)
{
    if (value)
        page.setObjectForKey(const_cast<String*>(value), key);
    else
        page.removeObjectForKey(*String::withUTF8(key));
}

} // namespace

UITabViewElement::UITabViewElement() = default;

UITabViewElement::~UITabViewElement() = default;

std::span<const UIRecordField<UITabViewElement>> UITabViewElement::recordFields()
{
    static const UIRecordField<UITabViewElement> fields[] = {
        {"hExpand", &UITabViewElement::horizontallyExpandable_, UIFieldForm::FlagTextUnlessDefault, true},
        {"vExpand", &UITabViewElement::verticallyExpandable_, UIFieldForm::FlagTextUnlessDefault, true},
    };
    return fields;
}

bool UITabViewElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    // Repeated reading replaces the pages. Skipped entries close up: if the second of three is
    // unusable, the third becomes page 1, and anchor connections, which are numbered by position,
    // count it as such.
    pages_.clear();
    if (auto* pages = as<Array>(record.objectForKey("pages"))) {
        for (const auto& entry : *pages) {
            if (auto* pageRecord = as<Dictionary>(entry.get()))
                pages_.push_back(pageOfRecord(*pageRecord));
            else
                SRLog("No page for %@", descriptionOf(entry.get()));
        }
    }
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UITabViewElement::propertyList() const
{
    auto record = UIElement::propertyList();
    auto pages = MutableArray::array();
    for (const auto& page : pages_)
        pages->addObject(recordOfPage(*page).get());
    record->setObjectForKey(pages.get(), "pages");
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

MutableDictionary& UITabViewElement::page(size_t index) const
{
    if (index >= pages_.size())
        throw RangeException("The tab view " + std::to_string(identifierValue()) + " has no page " + std::to_string(index));
    return *pages_[index];
}

// An index equal to the number of pages appends. The new page gets an empty form at once, just as
// a page read from a record has one.
void UITabViewElement::insertPageAtIndex(size_t index)
{
    if (index > pages_.size())
        throw RangeException("A page cannot be inserted at " + std::to_string(index));
    auto page = MutableDictionary::dictionary();
    page->setObjectForKey(make<UIForm>().get(), pageFormKey);
    pages_.insert(pages_.begin() + static_cast<long>(index), page);
}

void UITabViewElement::removePageAtIndex(size_t index)
{
    // Called for its range check alone: erasing past the end would be undefined.
    page(index);
    pages_.erase(pages_.begin() + static_cast<long>(index));
}

// The index "to" counts after the removal: moving 0 to 2 in A, B, C gives B, C, A. An index out of
// range is ignored here, where page would throw.
void UITabViewElement::movePageAtIndex(size_t from, size_t to)
{
    if (from >= pages_.size() || to >= pages_.size())
        return;
    Ref<MutableDictionary> moved = pages_[from];
    pages_.erase(pages_.begin() + static_cast<long>(from));
    pages_.insert(pages_.begin() + static_cast<long>(to), moved);
    auto* fromConnection = anchorConnectionForPageAtIndex(from);
    auto* toConnection = anchorConnectionForPageAtIndex(to);
    // Both targets are held before either connection is changed, so that setting the first cannot
    // lose the one that the second still needs. Moving page 0 to 1 exchanges the targets of
    // anchor1 and anchor2, and each follows its page.
    Ref<UIControl> fromTarget = fromConnection ? fromConnection->target() : nullptr;
    Ref<UIControl> toTarget = toConnection ? toConnection->target() : nullptr;
    SRLog("fromConnection %@ %@", fromConnection, fromTarget);
    SRLog("toConnection %@ %@", toConnection, toTarget);
    if (fromConnection)
        fromConnection->setTarget(toTarget.get());
    if (toConnection)
        toConnection->setTarget(fromTarget.get());
}

String* UITabViewElement::labelForPageAtIndex(size_t index) const { return as<String>(page(index).objectForKey(pageLabelKey)); }

void UITabViewElement::setLabelForPageAtIndex(const String* label, size_t index) { setOrRemoveEntry(page(index), label, pageLabelKey); }

String* UITabViewElement::boxIdentifierForPageAtIndex(size_t index) const { return as<String>(page(index).objectForKey(pageBoxIdentifierKey)); }

void UITabViewElement::setBoxIdentifierForPageAtIndex(const String* identifier, size_t index)
{
    SRLog(">>>>>>>>> %@ setBoxIdentifier %@", this, identifier);
    setOrRemoveEntry(page(index), identifier, pageBoxIdentifierKey);
}

UIForm* UITabViewElement::uiformForPageAtIndex(size_t index) const { return as<UIForm>(page(index).objectForKey(pageFormKey)); }

void UITabViewElement::setUIFormForPageAtIndex(UIForm* form, size_t index)
{
    if (form)
        page(index).setObjectForKey(form, pageFormKey);
}

UIForm* UITabViewElement::uiboxForPageAtIndex(size_t index) const { return as<UIForm>(page(index).objectForKey(pageBoxKey)); }

void UITabViewElement::setUIBoxForPageAtIndex(UIForm* form, size_t index)
{
    if (form)
        page(index).setObjectForKey(form, pageBoxKey);
}

// Prefers the box without asking whether the user may see it; rendering uses shownFormOfPage,
// which does ask.
UIForm* UITabViewElement::formForPageAtIndex(size_t index) const
{
    auto* box = uiboxForPageAtIndex(index);
    return box ? box : uiformForPageAtIndex(index);
}

UIConnection* UITabViewElement::anchorConnectionForPageAtIndex(size_t index) const
{
    return UIConnection::lastWithAspect(connections(), "anchor" + std::to_string(index + 1));
}

// A page without a box shows its own form. A box the user may see is shown itself; with a hidden
// one, the own form appears only if ownFormWhenHidden is set, else the result is null and the
// caller leaves the page out.
UIForm* UITabViewElement::shownFormOfPage(size_t index, bool ownFormWhenHidden) const
{
    auto* box = uiboxForPageAtIndex(index);
    if (box && userMaySeeBox(*box))
        return box;
    return !box || ownFormWhenHidden ? uiformForPageAtIndex(index) : nullptr;
}

Ref<String> UITabViewElement::markup() const
{
    // A single page without a label needs no tabs, so just its content is written, with no tab
    // view tag around it. Here a hidden box gives way to the page's own form.
    if (pages_.size() == 1 && !isNonEmpty(labelForPageAtIndex(0))) {
        auto* form = shownFormOfPage(0, true);
        auto* master = form ? form->masterBox() : nullptr;
        return master ? master->markup() : String::string();
    }
    auto markup = MutableString::string();
    markup->appendFormat("<tabView%@ id=\"%@\">\n", markupAlignments(horizontallyExpandable_, verticallyExpandable_), markupIdentifier());
    addMarkupForPagesToString(*markup);
    markup->appendUTF8("</tabView>\n");
    return markup;
}

void UITabViewElement::addMarkupForPagesToString(MutableString& markup) const
{
    for (size_t index = 0; index < pages_.size(); ++index) {
        auto* label = labelForPageAtIndex(index);
        if (!isNonEmpty(label)) {
            // A box made of one tab view merges its tabs into this one; a box the user may not
            // see contributes nothing.
            auto* box = uiboxForPageAtIndex(index);
            auto* master = box && userMaySeeBox(*box) ? box->masterBox() : nullptr;
            // The merged tab view adds its items straight to the same text, without a tab view tag
            // of its own, and applies these rules again to its own pages.
            auto* merged = master && master->numberOfElements() == 1 ? as<UITabViewElement>(master->elements().front().get()) : nullptr;
            if (merged)
                merged->addMarkupForPagesToString(markup);
            continue;
        }
        auto* form = shownFormOfPage(index, false);
        auto* master = form ? form->masterBox() : nullptr;
        if (!master)
            continue;
        auto* controller = form->controller();
        // The identifier is the page's index, not its position among the visible tabs: if page 1
        // of three is left out, the tabs are numbered 0 and 2.
        markup.appendFormat("<tabViewItem title=\"%@\" identifier=\"%d\"%@>\n", translatedForMarkup(label), static_cast<int>(index),
            markupAttribute("controllerId", controller ? controller->prefixedIdentifierString().get() : nullptr));
        if (auto boxMarkup = master->markup())
            markup.appendString(*boxMarkup);
        markup.appendUTF8("</tabViewItem>\n");
    }
}

void UITabViewElement::extractBoxInfo(Object* boxes)
{
    auto* boxRecords = as<Dictionary>(boxes);
    for (size_t index = 0; index < pages_.size(); ++index) {
        auto* boxIdentifier = boxIdentifierForPageAtIndex(index);
        if (!boxIdentifier) {
            if (auto* form = uiformForPageAtIndex(index))
                form->extractBoxInfo(boxes);
            continue;
        }
        auto* stored = boxRecords ? as<Dictionary>(boxRecords->objectForKey(*boxIdentifier)) : nullptr;
        if (!stored)
            continue;
        const Dictionary* record = recordOfHighestModule(*boxRecords, *stored);
        // Records are compared by address, so the recursion must pass on the same boxes object. If
        // box A shows B and B shows A, the second A is found in the list and the page in B stays
        // without it.
        if (std::find(boxRecordsBeingResolved.begin(), boxRecordsBeingResolved.end(), record) != boxRecordsBeingResolved.end()) {
            SRLog("The box %@ shows itself on one of its pages; that page is left without it", boxIdentifier);
            continue;
        }
        Ref<UIForm> box;
        try {
            box = UIForm::formWithPropertyList(*record);
        } catch (const Exception& exception) {
            SRLog("The box %@ cannot be read: %@", boxIdentifier, &exception.reason());
            continue;
        }
        setUIBoxForPageAtIndex(box.get(), index);
        boxRecordsBeingResolved.push_back(record);
        // The guard removes the entry even if the nested call throws; a leftover entry would make
        // later lookups on this thread skip the box.
        ScopeGuard resolved([] { boxRecordsBeingResolved.pop_back(); });
        box->extractBoxInfo(boxes);
    }
}

// At most one form per page gets a prefix. The box is chosen if the page has no label or names a
// box identifier, and its prefix is looked up from the box's own identifier; otherwise the page's
// own form gets the prefix passed in.
void UITabViewElement::setModulePrefix(String* prefix)
{
    for (size_t index = 0; index < pages_.size(); ++index) {
        UIForm* target = uiformForPageAtIndex(index);
        Ref<String> targetPrefix(prefix);
        auto* box = uiboxForPageAtIndex(index);
        if (box && (!isNonEmpty(labelForPageAtIndex(index)) || boxIdentifierForPageAtIndex(index))) {
            target = box;
            targetPrefix = UIAuthenticator::sharedAuthenticator().modulePrefixForBoxIdentifier(box->identifier());
        }
        if (target)
            target->setModulePrefix(targetPrefix.get());
    }
}
