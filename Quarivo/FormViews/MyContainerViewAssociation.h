#pragma once

#include "Appterra/Desktop/Containers/FBContainerViewAssociation.h"

class FBFormatter;
class Image;
class UIContainerViewElement;

// Titles and images of the items of a carrier form's container view, as its form description
// says. The element is the one of the view's component carrier: each column gives a title line
// (its key's value: a text unchanged, a number or date in the column's format, nothing for other
// values); the image is the item's value for the element's image key when the element uses a
// custom image, else the desktop's icon for the file name's type, else the element's image or
// the engine's "DocumentIcon".
class MyContainerViewAssociation : public FBContainerViewAssociation {
    OBJECT_CLASS(MyContainerViewAssociation)
public:
    using FBContainerViewAssociation::FBContainerViewAssociation;
    ~MyContainerViewAssociation() override;

    Ref<String> containerViewTitleForItem(FBContainerView* view, Object* item) override;
    Ref<Object> containerViewImageForItem(FBContainerView* view, Object* item) override;

    // The one formatter of all container views of carrier forms.
    static FBFormatter& sharedFormatter();

private:
    Image* sharedImage(const UIContainerViewElement* element);

    Ref<Image> image_;
};
