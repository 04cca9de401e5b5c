/*
 * Keeps the parts of a form in four tables by identifier and answers lookups over them, the anchor
 * display group and the files owner. addControl gives a part its number and prefix before filing
 * it, and removeControl takes it out together with the connections aimed at that number. One
 * counter numbers the parts and the anchor, so after parts arrive with numbers of their own
 * determineComponentCounter has to run before new ones are handed out. Questions about controllers
 * also descend into the forms of sub-forms and tab pages.
 */
#include "Desivo/Forms/UIForm.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Access/UITranslator.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Controllers/UIFilesOwner.h"
#include "Desivo/Forms/UIFormParts.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <limits>

DEFINE_NOTIFICATION_NAME(FormDidResizeNotification);

// Several keys do not lead to the getter of the same name: title, components and connectors go to
// the template methods, and autosaveName gives the same text as identifier.
DEFINE_CLASS(UIForm, Object,
    c.keyAccessor("name", &UIForm::name);
    c.keyAccessor("identifier", &UIForm::identifier);
    c.keyAccessor("fullname", &UIForm::fullname);
    c.keyAccessor("title", &UIForm::templateTitle);
    c.keyAccessor("masterBoxMarkup", &UIForm::masterBoxMarkup);
    c.keyAccessor("autosaveName", &UIForm::identifier);
    c.keyAccessor("components", &UIForm::templateComponents);
    c.keyAccessor("connectors", &UIForm::templateConnectors);
    c.keyAccessor("instanceString", &UIForm::instanceString);
    c.keyAccessor("formActionString", &UIForm::formActionString);
    c.keyAccessor("suppressMarginString", &UIForm::suppressMarginString);
    c.keyAccessor("additionalAttributes", &UIForm::additionalAttributes);
    c.keyAccessor("isResizable", &UIForm::isResizable););

namespace {

constexpr Size defaultFormSize {350, 250};

Ref<String> newFormIdentifier() { return ProcessInfo::processInfo().globallyUniqueString(); }

// The insert converts every pointer to UIComponent*, so Part must be a complete type derived from
// it.
template <class Part>
void appendParts(std::vector<UIComponent*>& components, const std::vector<Part*>& parts)
{
    components.insert(components.end(), parts.begin(), parts.end());
}

const String& emptyWhenNil(const String* text)
{
    // The static reference keeps the empty text alive, which makes it valid to return it by
    // reference.
    static const Ref<String> empty = String::string();
    return text ? *text : *empty;
}

} // namespace

// The header only declares Parts, so it is held by a plain pointer: allocated here and deleted at
// the end of the destructor.
UIForm::UIForm() : identifier_(newFormIdentifier()), parts_(new Parts), size_(defaultFormSize) {}

UIForm::~UIForm()
{
    // A connection holds its target and parts target one another (a files owner's outlet to a
    // display group whose connection targets the files owner): the form, which owns its parts,
    // cuts their connections as it goes, else such a pair would keep itself alive.
    auto parts = componentsIncludingFilesOwner();
    // The anchor display group is in none of the tables and so not in the list above, but its
    // connections have to be cut as well.
    if (anchorDisplayGroup_)
        parts.push_back(anchorDisplayGroup_.get());
    for (auto* part : parts) {
        // The list is asked for anew on every turn because each removal shortens it. The tables
        // are deleted only after this loop, so the plain pointers in parts stay valid throughout.
        while (!part->connections().empty())
            part->removeConnection(part->connections().back().get());
        part->setPotentialTarget(nullptr);
    }
    delete parts_;
}

Ref<UIForm> UIForm::formWithPropertyList(const Dictionary& description)
{
    auto form = make<UIForm>();
    form->initWithPropertyList(description);
    return form;
}

void UIForm::initialize()
{
    parts_->elements.clear();
    parts_->displayGroups.clear();
    parts_->controllers.clear();
    parts_->subForms.clear();
    anchorDisplayGroup_ = nullptr;
    // Assigned directly, so no FormDidResizeNotification is posted as setSize would do. Unlike
    // removeAllItems, this method leaves the component counter where it was.
    size_ = defaultFormSize;
}

void UIForm::removeAllItems()
{
    parts_->elements.clear();
    parts_->displayGroups.clear();
    parts_->controllers.clear();
    parts_->subForms.clear();
    anchorDisplayGroup_ = nullptr;
    // The next part that is added without an identifier gets 0.
    componentCounter_ = 0;
}

int32_t UIForm::nextIdentifier()
{
    // The counter has 64 bits so that it can step past the last valid number: once 2147483647 is
    // handed out it stands at 2147483648, and the next call throws instead of wrapping to a
    // negative identifier.
    if (componentCounter_ > std::numeric_limits<int32_t>::max())
        throw InvalidArgumentException("The form " + fullname()->utf8() + " has no part identifier left to hand out");
    return static_cast<int32_t>(componentCounter_++);
}

void UIForm::addControl(UIControl* part)
{
    if (!part)
        return;
    // The number must be there before filing, since the tables are keyed by it. An identifier the
    // part brings along is kept and does not move the counter.
    if (!part->hasIdentifier())
        part->setIdentifier(nextIdentifier());
    if (formPrefix_)
        part->setFormPrefix(formPrefix_.get());
    // The number and prefix are set before the kind is examined, so a part of a kind that is not
    // filed still uses up a number.
    if (auto* element = as<UIElement>(part))
        parts_->elements.file(element);
    else if (auto* displayGroup = as<UIDisplayGroup>(part))
        parts_->displayGroups.file(displayGroup);
    else if (auto* controller = as<UIController>(part))
        parts_->controllers.file(controller);
    else if (auto* subForm = as<UISubForm>(part))
        parts_->subForms.file(subForm);
}

bool UIForm::removeControl(UIControl* part)
{
    if (!part)
        return false;
    // The table may hold the last reference to the part; this one keeps it alive until the method
    // returns.
    Ref<UIControl> removed(part);
    int32_t identifier = part->identifierValue();
    if (as<UIElement>(part))
        parts_->elements.remove(identifier);
    else if (as<UIDisplayGroup>(part))
        parts_->displayGroups.remove(identifier);
    else if (as<UIController>(part))
        parts_->controllers.remove(identifier);
    else if (as<UISubForm>(part))
        parts_->subForms.remove(identifier);
    else
        return false;
    // The list is built after the part has left its table, so the removed part keeps its own
    // connections and only those of the remaining components are examined.
    for (auto* component : components()) {
        // Held in a variable of its own because removeConnection changes the component's list
        // while this loop runs.
        auto connections = component->connections();
        for (const auto& connection : connections)
            if (connection->referencesControlWithIdentifier(identifier))
                component->removeConnection(connection.get());
    }
    // The result tells that the part is of a kind the form files, not that something was found
    // under its number.
    return true;
}

// The pointers returned by these lookups are borrowed from the tables; a caller that needs a part
// after its removal must hold a reference.
std::vector<UIElement*> UIForm::elements() const { return parts_->elements.values(); }
std::vector<UIDisplayGroup*> UIForm::displayGroups() const { return parts_->displayGroups.values(); }
std::vector<UIController*> UIForm::controllers() const { return parts_->controllers.values(); }
std::vector<UISubForm*> UIForm::subForms() const { return parts_->subForms.values(); }
size_t UIForm::numberOfElements() const { return parts_->elements.count(); }
size_t UIForm::numberOfDisplayGroups() const { return parts_->displayGroups.count(); }
size_t UIForm::numberOfControllers() const { return parts_->controllers.count(); }
size_t UIForm::numberOfSubForms() const { return parts_->subForms.count(); }
UIElement* UIForm::elementForIdentifier(int32_t identifier) const { return parts_->elements.find(identifier); }
UIDisplayGroup* UIForm::displayGroupForIdentifier(int32_t identifier) const { return parts_->displayGroups.find(identifier); }
UISubForm* UIForm::subFormForIdentifier(int32_t identifier) const { return parts_->subForms.find(identifier); }

UIController* UIForm::controllerForIdentifier(int32_t identifier) const
{
    if (auto* controller = parts_->controllers.find(identifier))
        return controller;
    // A filed controller wins over a files owner with the same number, and a files owner without a
    // number never matches.
    if (filesOwner_ && filesOwner_->hasIdentifier() && filesOwner_->identifierValue() == identifier)
        return filesOwner_.get();
    return nullptr;
}

Ref<UIControl> UIForm::controlForIdentifier(int32_t identifier) const
{
    if (auto* element = elementForIdentifier(identifier))
        return Ref<UIControl>(element);
    if (auto* displayGroup = displayGroupForIdentifier(identifier))
        return Ref<UIControl>(displayGroup);
    // Asks the table directly instead of controllerForIdentifier, which would answer with the
    // files owner before the anchor display group has had its turn below.
    if (auto* controller = parts_->controllers.find(identifier))
        return Ref<UIControl>(controller);
    if (auto* subForm = subFormForIdentifier(identifier))
        return Ref<UIControl>(subForm);
    // The casts give both entries the one pointer type that the braced list needs.
    for (UIControl* kept : {static_cast<UIControl*>(anchorDisplayGroup_.get()), static_cast<UIControl*>(filesOwner_.get())})
        if (kept && kept->hasIdentifier() && kept->identifierValue() == identifier)
            return Ref<UIControl>(kept);
    // Comes last so that the form's own parts win. The class name is needed: without it the call
    // would mean this method and recurse.
    if (auto standAlone = UIControl::controlForIdentifier(identifier))
        return standAlone;
    SRLog("Warning: Could not determine control for identifier %d", identifier);
    return nullptr;
}

std::vector<UIComponent*> UIForm::components() const
{
    std::vector<UIComponent*> components;
    appendParts(components, elements());
    appendParts(components, displayGroups());
    appendParts(components, controllers());
    appendParts(components, subForms());
    return components;
}

std::vector<UIComponent*> UIForm::componentsIncludingFilesOwner() const
{
    auto components = this->components();
    if (filesOwner_)
        components.push_back(filesOwner_.get());
    return components;
}

std::vector<UIElement*> UIForm::elementsInWritingOrder() const
{
    std::vector<UIElement*> ordered;
    std::vector<UIElement*> boxes;
    for (auto* element : elements())
        (element->isBox() ? boxes : ordered).push_back(element);
    // Each box follows the boxes it holds; a pass over the boxes in identifier order that writes
    // the boxes a box holds before the box keeps identifier order wherever nesting allows.
    std::vector<UIElement*> written;
    auto isWritten = [&](UIElement* box) { return std::find(written.begin(), written.end(), box) != written.end(); };
    // The lambda receives itself as an argument because it cannot name itself while it is being
    // defined.
    auto write = [&](auto& self, UIElement* box) -> void {
        // Marked before the boxes inside are visited, so even boxes that held each other in a
        // circle would end the recursion. The box joins the ordered list only after them: if box 2
        // holds box 5 and box 3 stands alone, the result is 5, 2, 3.
        written.push_back(box);
        for (auto* held : boxes)
            if (held->foundation() == box && !isWritten(held))
                self(self, held);
        ordered.push_back(box);
    };
    for (auto* box : boxes)
        if (!isWritten(box))
            write(write, box);
    return ordered;
}

UIController* UIForm::controller() const
{
    auto controllers = this->controllers();
    if (controllers.empty())
        return nullptr;
    if (controllers.size() > 1)
        SRLog("Warning: Multiple controllers in form %@!", fullname());
    // The tables list their parts by identifier, so this is the controller with the highest
    // number.
    return controllers.back();
}

bool UIForm::hasControllers() const
{
    // Only the table counts here; a files owner alone does not make the answer true.
    if (numberOfControllers() > 0)
        return true;
    // A sub-form or a page may have no form yet, hence the null checks before each descent.
    for (auto* subForm : subForms())
        if (subForm->form() && subForm->form()->hasControllers())
            return true;
    for (auto* element : elements())
        for (size_t page = 0; page < element->numberOfPages(); ++page)
            if (auto* form = element->uiformForPageAtIndex(page); form && form->hasControllers())
                return true;
    return false;
}

bool UIForm::referencesControllerWithClassName(const String& className) const
{
    // Walks the same way as hasControllers, own controllers first and then nested forms, and stops
    // at the first equal class name. The files owner is not compared.
    for (auto* controller : controllers())
        if (::isEqual(controller->controllerClassName().get(), &className))
            return true;
    for (auto* subForm : subForms())
        if (subForm->form() && subForm->form()->referencesControllerWithClassName(className))
            return true;
    for (auto* element : elements())
        for (size_t page = 0; page < element->numberOfPages(); ++page)
            if (auto* form = element->uiformForPageAtIndex(page); form && form->referencesControllerWithClassName(className))
                return true;
    return false;
}

UIDisplayGroup* UIForm::anchorDisplayGroup() const { return anchorDisplayGroup_.get(); }

UIDisplayGroup* UIForm::anchorDisplayGroupForEntityNamed(const String* entityName, bool* created)
{
    bool made = false;
    // Without a name the current anchor, if there is one, is returned untouched and created
    // becomes false.
    if (entityName) {
        // The replacement does not inherit the old number. If the anchor for one entity is 7 and
        // the counter stands at 12, asking for another entity gives an anchor numbered 12 and
        // leaves the counter at 13.
        if (anchorDisplayGroup_ && !::isEqual(anchorDisplayGroup_->entityName(), entityName))
            anchorDisplayGroup_ = nullptr;
        if (!anchorDisplayGroup_) {
            auto anchor = make<UIDisplayGroup>();
            anchor->setIdentifier(nextIdentifier());
            anchor->setEntityName(entityName);
            anchor->setTitle(entityName);
            anchorDisplayGroup_ = anchor;
            made = true;
        }
    }
    if (created)
        *created = made;
    return anchorDisplayGroup_.get();
}

void UIForm::removeAnchorDisplayGroup() { anchorDisplayGroup_ = nullptr; }

UIFilesOwner* UIForm::filesOwner() const { return filesOwner_.get(); }

UIFilesOwner* UIForm::filesOwnerCreateIfNotExists(bool create)
{
    // The new files owner gets no identifier from the form's counter. With create false this is a
    // plain lookup that may return null.
    if (create && !filesOwner_)
        filesOwner_ = make<UIFilesOwner>();
    return filesOwner_.get();
}

void UIForm::setModulePrefix(String* prefix)
{
    for (auto* controller : controllers())
        controller->setModulePrefix(prefix);
    for (auto* element : elements())
        element->setModulePrefix(prefix);
    for (auto* subForm : subForms())
        subForm->setModulePrefix(prefix);
}

void UIForm::extractBoxInfo(Object* boxes)
{
    for (auto* element : elements())
        element->extractBoxInfo(boxes);
    for (auto* subForm : subForms())
        subForm->extractBoxInfo(boxes);
}

void UIForm::setName(const String* name) { name_ = copiedString(name); }
void UIForm::setGroup(const String* group) { group_ = copiedString(group); }
void UIForm::setIdentifier(const String* identifier) { identifier_ = identifier ? copiedString(identifier) : newFormIdentifier(); }
void UIForm::setTitle(const String* title) { title_ = copiedString(title); }

void UIForm::setHTMLStyles(const String* styles)
{
    SRLog("setHTMLStyles %@", styles);
    htmlStyles_ = copiedString(styles);
}

void UIForm::setFormAction(const String* action) { formAction_ = copiedString(action); }
void UIForm::setInstanceOf(const String* name) { instanceOf_ = noneWhenEmpty(name); }
// Parts already filed keep the prefix they have; addControl passes the new one to parts added from
// now on.
void UIForm::setFormPrefix(String* prefix) { formPrefix_ = prefix; }
void UIForm::setFormId(Number* formId) { formId_ = formId; }

void UIForm::setSize(const Size& size)
{
    // Stored before the notification goes out so that observers read the new size. It is posted
    // even if the size is unchanged.
    size_ = size;
    NotificationCenter::defaultCenter().postNotificationName(FormDidResizeNotification, this);
}

void UIForm::determineComponentCounter()
{
    // Starting at 0 makes the counter at least 1 and keeps negative identifiers from lowering it.
    // Parts 4 and 9 with an anchor 12 give 13. With 64 bits, adding one to the largest 32-bit
    // number does not overflow, and nextIdentifier then refuses to hand it out.
    int64_t largest = 0;
    auto consider = [&](const UIControl* part) {
        if (part && part->hasIdentifier())
            largest = std::max<int64_t>(largest, part->identifierValue());
    };
    for (auto* component : components())
        consider(component);
    consider(anchorDisplayGroup_.get());
    componentCounter_ = largest + 1;
}

Ref<String> UIForm::fullname() const
{
    auto& translator = UITranslator::sharedTranslator();
    auto name = translator.translationForString(name_.get());
    // A missing name is replaced by an empty text in both branches, so the result is not null; a
    // group without a name still ends with the joining blank.
    if (!group_)
        return name ? name : String::string();
    return String::format("%@ %@", translator.translationForString(group_.get()), name ? name : String::string());
}

ComparisonResult UIForm::compare(const UIForm& other) const
{
    // Compares the stored texts and not their translations, so the order does not depend on the
    // language, though it can differ from the order of the names shown by fullname.
    auto byGroup = emptyWhenNil(group_.get()).compare(emptyWhenNil(other.group_.get()));
    if (byGroup != ComparisonResult::Same)
        return byGroup;
    return emptyWhenNil(name_.get()).compare(emptyWhenNil(other.name_.get()));
}
