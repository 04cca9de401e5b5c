/*
 * Supplies the title and image of each item in a container view. For a title it walks the view's
 * rows, finds each row's association by identifier, reads that association's key from the item and
 * turns the value into a line. The table of row associations also decides how long the connection
 * lasts: it breaks when the table runs empty. Breaking can start from a row or from here and each
 * side calls the other, so the breaking_ flag stops the round trip.
 */
#include "Facetta/ContainerViews/GSContainerViewAssociation.h"

#include "Appterra/Desktop/Containers/FBContainerRow.h"
#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Facetta/ContainerViews/GSContainerRowAssociation.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Workspace.h"

#include <optional>
#include <string_view>

DEFINE_CLASS(GSContainerViewAssociation, FBContainerViewAssociation, );

namespace {

const String& rowTableKey(const String* identifier)
{
    // Rows without identifier share this one entry, so of several such rows only the association
    // entered last is found.
    return identifier ? *identifier : ""_key;
}

// The text of one title line, nil when the value gives none.
Ref<String> lineForValue(Object* value, const String& key, const FBContainerRow& row)
{
    // Text ignores the row's format. Under the key "entity.class.name" the value "Person" becomes
    // "[Person]"; the plain key "class.name" lacks the leading dot of the suffix and stays
    // unbracketed.
    if (auto* text = as<String>(value))
        return key.hasSuffix(".class.name"_key) ? String::format("[%@]", text) : Ref<String>(text);
    const bool isDate = as<Date>(value) != nullptr;
    // Values of other kinds give no line at all, even when the row has a format.
    if (!isDate && !as<Number>(value))
        return nullptr;
    // Without a format of its own the row shows the value as the value describes itself.
    if (!row.format())
        return value->description();
    // One formatter serves all rows, so the format has to be set before each use; otherwise the
    // value would come out in the format of whichever row was shown before. The type of the value
    // picks the setter, not the attribute the format came from.
    FBFormatter& formatter = GSContainerRowAssociation::sharedFormatter();
    if (isDate)
        formatter.setDateFormat(*row.format());
    else
        formatter.setNumberFormat(*row.format());
    return formatter.stringForObjectValue(value);
}

// The key the view names through the operation, when its class answers it and it has one. The
// operations belong to the form engine's container views; no class may have registered them.
Ref<String> keyOfView(FBContainerView& view, std::string_view operation)
{
    std::optional<Selector> selector = Selector::existing(operation);
    if (!selector || !view.respondsToSelector(*selector))
        return nullptr;
    Ref<String> key(as<String>(nilForNull(view.perform(*selector)).get()));
    // An empty key counts as no key, so the caller moves on to its next source for the image.
    return key && key->length() > 0 ? key : nullptr;
}

} // namespace

GSContainerViewAssociation::GSContainerViewAssociation(Object& displayObject)
    : FBContainerViewAssociation(displayObject), rowAssociationDic_(MutableDictionary::dictionary())
{
}

GSContainerViewAssociation::~GSContainerViewAssociation() = default;

void GSContainerViewAssociation::setRowAssociationForIdentifier(GSContainerRowAssociation& association, const String* identifier)
{
    rowAssociationDic_->setObjectForKey(&association, rowTableKey(identifier));
}

GSContainerRowAssociation* GSContainerViewAssociation::rowAssociationForIdentifier(const String* identifier) const
{
    return as<GSContainerRowAssociation>(rowAssociationDic_->objectForKey(rowTableKey(identifier)));
}

void GSContainerViewAssociation::removeRowAssociation(GSContainerRowAssociation& association)
{
    // While the whole association breaks, the table is already empty and the rows call back here;
    // going on would start a second break.
    if (breaking_)
        return;
    // The keys are listed first because entries are removed during the loop. Entries are compared
    // by object and not by identifier: if row B has replaced row A under "name", breaking A
    // removes nothing, B stays and the count of 1 keeps the connection up.
    Ref<Array> keys = rowAssociationDic_->allKeys();
    for (const Ref<Object>& key : *keys)
        if (rowAssociationDic_->objectForKey(*key) == &association)
            rowAssociationDic_->removeObjectForKey(*key);
    if (rowAssociationDic_->count() == 0)
        breakConnection();
}

void GSContainerViewAssociation::breakConnection()
{
    if (breaking_)
        return;
    // The view may still be in the middle of a call to this object when the connection breaks, so
    // it has to outlive the current event and not just this method.
    keepAliveUntilEndOfEvent();
    Ref<GSContainerViewAssociation> kept(this);
    breaking_ = true;
    // The rows are copied out and the table is emptied before any row breaks, so the loop runs
    // over a list that no callback can change.
    Ref<Array> rows = rowAssociationDic_->allValues();
    rowAssociationDic_->removeAllObjects();
    for (const Ref<Object>& row : *rows)
        as<GSContainerRowAssociation>(row.get())->breakConnection();
    FBContainerViewAssociation::breakConnection();
    // Cleared only after the inherited break, so that anything it sets off still meets the guard.
    breaking_ = false;
}

Ref<String> GSContainerViewAssociation::containerViewTitleForItem(FBContainerView* view, Object* item)
{
    Array* rows = view ? view->containerRows() : nullptr;
    if (!rows || !item)
        return nullptr;
    auto lines = MutableArray::array();
    for (const Ref<Object>& entry : *rows) {
        auto* row = as<FBContainerRow>(entry.get());
        GSContainerRowAssociation* association = row ? rowAssociationForIdentifier(row->identifier()) : nullptr;
        String* key = association ? association->displayGroupKeyForAspect("value"_key) : nullptr;
        // A row that has no association, or one bound without a key, is left out of the title.
        if (!key)
            continue;
        Ref<Object> value = nilForNull(item->valueForKeyPath(*key));
        // Missing values leave no blank line: rows giving "Smith", nothing and 42 make the two
        // lines "Smith" and "42".
        if (Ref<String> line = value ? lineForValue(value.get(), *key, *row) : nullptr)
            lines->addObject(line.get());
    }
    return lines->componentsJoinedByString("\n"_key);
}

Ref<Object> GSContainerViewAssociation::containerViewImageForItem(FBContainerView* view, Object* item)
{
    if (!view || !item)
        return nullptr;
    // A view with an image key gets what the item holds there and nothing else; if that is nil,
    // neither the file icon nor the default image steps in.
    if (Ref<String> imageKey = keyOfView(*view, "imageKey"))
        return nilForNull(item->valueForKeyPath(*imageKey));
    // A name such as "report.pdf" asks for the icon of "pdf". "README" has no extension, so the
    // default image is used.
    if (Ref<String> nameKey = keyOfView(*view, "nameKey"))
        if (Ref<Image> icon = fileTypeIconOfItem(*item, *nameKey))
            return icon;
    return Ref<Object>(defaultImage());
}

Ref<Image> GSContainerViewAssociation::fileTypeIconOfItem(Object& item, const String& nameKey)
{
    Ref<String> name(as<String>(nilForNull(item.valueForKeyPath(nameKey)).get()));
    Ref<String> type = name ? name->pathExtension() : nullptr;
    return type && type->length() > 0 ? Workspace::iconForFileType(*type) : nullptr;
}

Image* GSContainerViewAssociation::defaultImage()
{
    if (!defaultImageLoaded_) {
        // Set before the attempt, so a missing bundle or file is looked for once per association
        // and not again for every item drawn.
        defaultImageLoaded_ = true;
        Ref<Bundle> resources = projectResourcesBundle("Facetta"_key);
        Ref<String> path = resources ? resources->pathForResource("EnterpriseObject"_key, &"tiff"_key) : nullptr;
        image_ = path ? Image::imageWithContentsOfFile(*path) : nullptr;
    }
    return image_.get();
}
