#pragma once

class Image;
class Object;

// What an image view answers that shows an image together with the object it belongs to (a
// form's image view, which opens or drags the object's value): an image association hands it the
// image made from the bound data along with the selected object. A class adopts it by deriving
// from it next to its ImageView base.
class FBObjectImageDisplay {
public:
    virtual ~FBObjectImageDisplay() = default;

    virtual void setImage(Image* image, Object* object) = 0;
};
