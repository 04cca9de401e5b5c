#include "Appterra/Desktop/Interface/OVObjectAppKitExtension.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"

#include <string>
#include <unordered_map>

Ref<Image> imageRepresentation(const OVObject& object)
{
    assertMainThread();
    static std::unordered_map<std::string, Ref<Image>> iconsByEntityName;
    OVEntity* entity = object.entity();
    if (!entity || !entity->name())
        return nullptr;
    const std::string name = entity->name()->utf8();
    if (auto found = iconsByEntityName.find(name); found != iconsByEntityName.end())
        return found->second;
    Ref<String> path = pathForResource(*entity->name(), &"tiff"_key);
    Ref<Image> icon = path ? Image::imageWithContentsOfFile(*path) : nullptr;
    // An entity without icon is remembered too: the search through every resources bundle costs
    // more than the desktop item that asks.
    iconsByEntityName.emplace(name, icon);
    return icon;
}
