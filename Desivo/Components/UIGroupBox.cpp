/*
 * Groups controls into a vertical or horizontal run, built from a list of controls or from a
 * record. A record names its views by identifier, so they are looked up in the form, which must
 * already hold them; the box itself is added to the form afterwards. Writing stores the
 * identifiers again, not the controls. No rectangle is stored: it is computed from the views at
 * each request.
 */
#include "Desivo/Components/UIGroupBox.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIElement.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/Forms/UIForm.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>

DEFINE_CLASS(UIGroupBox, UIControl, );

namespace {

Ref<UIGroupBox> groupBoxOfType(int32_t type, const std::vector<Ref<UIControl>>& controls)
{
    auto box = make<UIGroupBox>();
    box->setType(type);
    for (const auto& control : controls)
        box->addView(control.get());
    return box;
}

} // namespace

Ref<UIGroupBox> UIGroupBox::verticalBoxForControls(const std::vector<Ref<UIControl>>& controls) { return groupBoxOfType(verticalType, controls); }

Ref<UIGroupBox> UIGroupBox::horizontalBoxForControls(const std::vector<Ref<UIControl>>& controls)
{
    return groupBoxOfType(horizontalType, controls);
}

Ref<UIGroupBox> UIGroupBox::boxForPropertyList(const Dictionary& record, UIForm& form)
{
    auto box = make<UIGroupBox>();
    if (!box->initWithPropertyList(record))
        return nullptr;
    if (auto* views = as<Array>(record.objectForKey("views"))) {
        for (const auto& entry : *views) {
            auto identifier = identifierValueOf(entry.get());
            // An entry that is no valid identifier and one the form does not know are treated
            // alike: it is logged and skipped, and the rest of the box is still built.
            Ref<UIControl> view = identifier ? form.controlForIdentifier(*identifier) : nullptr;
            if (view)
                box->addView(view.get());
            else
                SRLog("Control %@ not yet in form!", entry.get());
        }
    }
    // Comes after the lookups, so the box enters the form with its views in place; a refused
    // record never gets this far.
    form.addControl(box.get());
    return box;
}

bool UIGroupBox::initWithPropertyList(const Dictionary& record)
{
    if (!UIControl::initWithPropertyList(record))
        return false;
    auto type = textForKey(record, "type");
    // Anything but "vbox", a missing type included, reads as horizontal, although a box made in
    // code starts out vertical.
    type_ = type && type->isEqualToASCII("vbox") ? verticalType : horizontalType;
    return true;
}

Ref<MutableDictionary> UIGroupBox::propertyList() const
{
    auto record = UIControl::propertyList();
    record->setObjectForKey((type_ == verticalType ? "vbox"_s : "hbox"_s).get(), "type");
    auto views = MutableArray::array();
    for (const auto& view : views_)
        if (auto text = view->identifierString())
            views->addObject(text.get());
    record->setObjectForKey(views.get(), "views");
    return record;
}

void UIGroupBox::addView(UIControl* view)
{
    // Dropping null here lets propertyList use the views without a check. A view added twice is
    // kept twice.
    if (view)
        views_.emplace_back(view);
}

Rect UIGroupBox::anchorRect() const
{
    bool found = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const auto& view : views_) {
        auto* element = as<UIElement>(view.get());
        if (!element)
            continue;
        const Rect& rect = element->anchorRect();
        // The first element sets the bounds outright, as the initial zeros would otherwise stretch
        // the union to the origin. Rectangles at (10, 10) sized 20 by 20 and at (40, 5) sized 10
        // by 10 give (10, 5) sized 40 by 25.
        minX = found ? std::min(minX, rect.minX()) : rect.minX();
        minY = found ? std::min(minY, rect.minY()) : rect.minY();
        maxX = found ? std::max(maxX, rect.maxX()) : rect.maxX();
        maxY = found ? std::max(maxY, rect.maxY()) : rect.maxY();
        found = true;
    }
    return found ? makeRect(minX, minY, maxX - minX, maxY - minY) : Rect {};
}
