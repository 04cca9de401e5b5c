#pragma once

#include "Appterra/Desktop/Containers/FBContainerViewAssociation.h"

class GSContainerRowAssociation;
class Image;
class MutableDictionary;

// The data source of a markup container view: the items are the objects of the display group of
// the row connected first; each item's title has one line per row of the view, in the view's
// order, and its image comes from the view's image key, its file name's type or the framework's
// "EnterpriseObject" image. Holds the row associations under their row identifiers (a row
// without identifier under the empty text).
class GSContainerViewAssociation : public FBContainerViewAssociation {
    OBJECT_CLASS(GSContainerViewAssociation)
public:
    explicit GSContainerViewAssociation(Object& displayObject);
    ~GSContainerViewAssociation() override;

    // A later row association under the same identifier replaces the earlier one.
    void setRowAssociationForIdentifier(GSContainerRowAssociation& association, const String* identifier);
    // Forgets the row association; once no row is left the view association breaks too.
    void removeRowAssociation(GSContainerRowAssociation& association);
    GSContainerRowAssociation* rowAssociationForIdentifier(const String* identifier) const;

    // Breaks every row association, then its own connection.
    void breakConnection() override;

    Ref<String> containerViewTitleForItem(FBContainerView* view, Object* item) override;
    Ref<Object> containerViewImageForItem(FBContainerView* view, Object* item) override;

    // The desktop's icon for the file type of the name the item holds under the key (its
    // extension); nil when the name has none or the desktop has no icon.
    static Ref<Image> fileTypeIconOfItem(Object& item, const String& nameKey);

private:
    Image* defaultImage();

    Ref<MutableDictionary> rowAssociationDic_;
    Ref<Image> image_;
    bool defaultImageLoaded_ = false;
    bool breaking_ = false;
};
