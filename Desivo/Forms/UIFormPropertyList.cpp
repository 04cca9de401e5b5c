// Reading and writing the form description property list.

#include "Desivo/Forms/UIForm.h"

#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Controllers/UIFilesOwner.h"
#include "Desivo/Forms/UIFormParts.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"

#include <string>

namespace {

// How deep the reading thread is inside form reads (sub-forms and tab pages read their forms
// within the read of the form that holds them).
thread_local int formReadingDepth = 0;

// The size of "width,height"; 350 × 250 for a text of any other shape.
Size formSizeOfText(const String* text)
{
    // A text of exactly two numbers sets width and height in that order: "640,480" gives 640 ×
    // 480, while "640" alone falls back to the default.
    auto numbers = commaJoinedNumbers(text, 2);
    return numbers ? makeSize((*numbers)[0], (*numbers)[1]) : makeSize(350, 250);
}

// Visits the records in the order of the array. An absent key, or one that holds something other
// than an array, visits nothing, and entries that are not dictionaries are passed over, so the
// visitors can count on a dictionary.
template <class Visit>
void forEachRecord(const Dictionary& description, std::string_view key, Visit visit)
{
    auto* records = as<Array>(description.objectForKey(key));
    if (!records)
        return;
    for (const auto& entry : *records)
        if (auto* record = as<Dictionary>(entry.get()))
            visit(*record);
}

template <class Part>
Ref<Array> recordsOf(const std::vector<Part*>& parts)
{
    auto records = MutableArray::array();
    for (auto* part : parts)
        records->addObject(part->propertyList().get());
    return records;
}

// The anchor display group and the files owner are optional, so a null component is accepted and
// adds nothing.
void appendConnectionRecords(MutableArray& records, const UIComponent* component)
{
    if (component)
        records.addObjectsFromArray(*component->connectionsPropertyList());
}

} // namespace

// Reads the form's own fields and leaves the prefix and the parts to setPropertyList. That method
// sets none of the fields read here, so calling it alone on an existing form replaces the parts
// but keeps title, size and the like.
void UIForm::initWithPropertyList(const Dictionary& description)
{
    initialize();
    componentCounter_ = integerForKey(description, "componentCounter");
    group_ = textForKey(description, "group");
    name_ = textForKey(description, "name");
    title_ = textForKey(description, "title");
    htmlStyles_ = textForKey(description, "htmlStyles");
    formAction_ = textForKey(description, "formAction");
    identifier_ = textForKey(description, "identifier");
    isWebForm_ = flagForKey(description, "isWebForm");
    setInstanceOf(textForKey(description, "instanceOf").get());
    suppressMargin_ = flagForKey(description, "suppressMargin");
    size_ = formSizeOfText(textForKey(description, "size").get());
    setPropertyList(description);
    // A description without an identifier gets a fresh one. The form then differs from what was
    // read, so it is marked as edited.
    if (!identifier_) {
        identifier_ = ProcessInfo::processInfo().globallyUniqueString();
        formEdited_ = true;
    }
}

// Replaces the prefix and the parts. It is entered again for each form read within this one; the
// depth check comes before anything is changed, so a form nested too deeply throws with its prefix
// and parts untouched. With a limit of 3, depths 0, 1 and 2 are read and the fourth level throws.
void UIForm::setPropertyList(const Dictionary& description)
{
    if (formReadingDepth >= maximumNesting)
        throw InvalidArgumentException("Form descriptions nest deeper than " + std::to_string(maximumNesting) + " forms; the form "
            + fullname()->utf8() + " is not read");
    // Must be taken before the depth is raised on the next line; afterwards the depth is at least
    // 1 and no read would count as outermost.
    bool outermost = formReadingDepth == 0;
    TemporaryChange<int> depth(formReadingDepth, formReadingDepth + 1);
    // Runs on return and on a throw alike, so prefixes of one read do not resolve in the next on
    // this thread. Nested reads leave the table alone, because the forms around them may still
    // have connections to resolve through it.
    ScopeGuard endOfRead([outermost] {
        if (outermost)
            killFormDic();
    });
    // The prefix is entered in the table before the parts are read, so that identifier texts such
    // as "sub_12" met during the read lead to this form. A form without a prefix is not entered.
    formPrefix_ = textForKey(description, "formPrefix");
    setFormForFormPrefix(this, formPrefix_.get());
    removeAllItems();
    readParts(description);
    determineComponentCounter();
}

// Order matters here: display groups and controllers come before the elements, and connections
// come last, once the parts they may name are in place.
void UIForm::readParts(const Dictionary& description)
{
    if (auto* anchor = as<Dictionary>(description.objectForKey("anchorDisplayGroup")))
        anchorDisplayGroup_ = UIDisplayGroup::displayGroupForPropertyList(*anchor);
    // An owner the form already has at this point is kept and the record is ignored, whereas an
    // anchor record replaces the present anchor.
    if (auto* owner = as<Dictionary>(description.objectForKey("filesOwner")); owner && !filesOwner_)
        filesOwner_ = UIFilesOwner::controllerForPropertyList(*owner);
    // Parts of a prefixed form write their prefix into the targets of connections to them, so
    // that a nested form's part is found again, and not the part of the same identifier of the
    // form that holds the connection.
    for (UIControl* kept : {static_cast<UIControl*>(anchorDisplayGroup_.get()), static_cast<UIControl*>(filesOwner_.get())})
        if (kept && formPrefix_)
            kept->setFormPrefix(formPrefix_.get());
    // The forms of tab pages are read with the elements: their connections may name this form's
    // display groups and controllers ("<prefix>_<identifier>"), which are therefore read first.
    forEachRecord(description, "displayGroups", [&](const Dictionary& record) { addControl(UIDisplayGroup::displayGroupForPropertyList(record).get()); });
    forEachRecord(description, "controllers", [&](const Dictionary& record) { addControl(UIController::controllerForPropertyList(record).get()); });
    // Boxes find their elements by identifier as they are read: an identifier given twice would
    // leave a box holding an element the form no longer lists.
    forEachRecord(description, "elements", [&](const Dictionary& record) {
        // The check has to precede adding, since filing a part replaces the one under the same
        // identifier. If two records carry identifier 12, the second finds the first and throws;
        // the parts added until then stay in the form. Elements without an identifier are not
        // compared.
        Ref<UIElement> element = UIElement::elementForPropertyList(record, *this);
        if (element && element->hasIdentifier() && elementForIdentifier(element->identifierValue()))
            throw InvalidArgumentException("The form " + fullname()->utf8() + " has two elements of the identifier "
                + std::to_string(element->identifierValue()) + "; it is not read");
        addControl(element.get());
    });
    forEachRecord(description, "subForms", [&](const Dictionary& record) { addControl(UISubForm::subFormForPropertyList(record).get()); });
    forEachRecord(description, "connections", [&](const Dictionary& record) { UIConnection::connectionForPropertyList(record, *this); });
}

// Writes the keys that the two reading methods look up. Size, counter, web form flag and the five
// lists are written even when zero or empty; the other entries appear only when there is a value.
Ref<MutableDictionary> UIForm::propertyList() const
{
    auto description = MutableDictionary::dictionary();
    // %f writes six decimals, so 640 × 480 becomes "640.000000,480.000000", still the two
    // comma-joined numbers that reading expects.
    description->setObjectForKey(String::format("%f,%f", size_.width, size_.height).get(), "size");
    description->setObjectForKey(String::format("%lld", static_cast<long long>(componentCounter_)).get(), "componentCounter");
    description->setObjectForKey(flagText(isWebForm_).get(), "isWebForm");
    setEntryIfPresent(*description, formPrefix_.get(), "formPrefix");
    setEntryIfPresent(*description, instanceOf_.get(), "instanceOf");
    setEntryIfPresent(*description, title_.get(), "title");
    setEntryIfPresent(*description, htmlStyles_.get(), "htmlStyles");
    setEntryIfPresent(*description, formAction_.get(), "formAction");
    if (suppressMargin_)
        description->setObjectForKey("1"_s.get(), "suppressMargin");
    if (anchorDisplayGroup_)
        description->setObjectForKey(anchorDisplayGroup_->propertyList().get(), "anchorDisplayGroup");
    if (filesOwner_)
        description->setObjectForKey(filesOwner_->propertyList().get(), "filesOwner");
    // The same list serves the records and the connections below, so both follow one order. That
    // order counts when reading, as boxes look up their elements by identifier while they are
    // read.
    auto elements = elementsInWritingOrder();
    description->setObjectForKey(recordsOf(elements).get(), "elements");
    description->setObjectForKey(recordsOf(displayGroups()).get(), "displayGroups");
    description->setObjectForKey(recordsOf(controllers()).get(), "controllers");
    description->setObjectForKey(recordsOf(subForms()).get(), "subForms");
    // Connections are not nested in the records of their parts but gathered into one list, which
    // reading goes through after all the parts.
    auto connections = MutableArray::array();
    appendConnectionRecords(*connections, anchorDisplayGroup_.get());
    appendConnectionRecords(*connections, filesOwner_.get());
    for (auto* element : elements)
        appendConnectionRecords(*connections, element);
    for (auto* displayGroup : displayGroups())
        appendConnectionRecords(*connections, displayGroup);
    for (auto* controller : controllers())
        appendConnectionRecords(*connections, controller);
    for (auto* subForm : subForms())
        appendConnectionRecords(*connections, subForm);
    description->setObjectForKey(connections.get(), "connections");
    setEntryIfPresent(*description, group_.get(), "group");
    setEntryIfPresent(*description, name_.get(), "name");
    setEntryIfPresent(*description, identifier_.get(), "identifier");
    return description;
}
