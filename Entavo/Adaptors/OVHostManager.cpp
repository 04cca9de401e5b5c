/*
 * Routes database operations to the host channel of the right adaptor. The constructor builds the
 * channels once; each later call splits a qualified name into adaptor and database, looks the
 * channel up by adaptor name and forwards the database name to it. Listing goes the other way,
 * joining the qualified names of the channels and splitting them again for the dictionaries. The
 * static functions at the end define both name formats and must stay exact inverses of each other,
 * since listed names come back as arguments.
 */
#include "Entavo/Adaptors/OVHostManager.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OVHostManager, Object, );

// The channel list is filled here and nowhere else, so an adaptor that turns up later gets no
// channel from an existing manager.
OVHostManager::OVHostManager()
{
    auto adaptorNames = OVAdaptorManager::sharedManager().adaptorNames();
    for (const auto& name : *adaptorNames) {
        auto className = String::format("OV%@HostChannel", name);
        const Class* channelClass = OVHostChannel::hostChannelClassForClassName(*className);
        // The class is found by its name alone, so it must prove to be a host channel and to be
        // instantiable before createInstance and the cast; otherwise the channel stays nil and the
        // adaptor is skipped below.
        auto channel = channelClass && channelClass->isSubclassOf(OVHostChannel::staticClass()) && channelClass->hasFactory()
            ? as<OVHostChannel>(channelClass->createInstance())
            : nullptr;
        if (!channel || !channel->initWithHostName(*"127.0.0.1"_s)) {
            SRLog("The adaptor %@ has no host channel %@", name, className);
            continue;
        }
        hostChannels_.push_back(channel);
    }
}

OVHostChannel* OVHostManager::hostChannelForAdaptorName(const String& adaptorName) const
{
    // Searches backwards, so of two channels with the same adaptor name the later one answers. The
    // returned pointer is borrowed from hostChannels_ and must not outlive the manager.
    for (auto channel = hostChannels_.rbegin(); channel != hostChannels_.rend(); ++channel)
        if (::isEqual((*channel)->adaptorName().get(), &adaptorName))
            return channel->get();
    return nullptr;
}

Ref<Array> OVHostManager::availableQualifiedDatabaseNames()
{
    SRLog("%@ availableQualifiedDatabaseNames ...", this);
    auto names = MutableArray::array();
    // Names are sorted within a channel but not across channels: the order of the channels
    // themselves is that of the adaptor names at construction.
    for (const auto& channel : hostChannels_)
        names->addObjectsFromArray(*channel->availableQualifiedDatabaseNames());
    return names;
}

Ref<Array> OVHostManager::availableDatabaseDics()
{
    SRLog("%@ availableDatabaseDics ...", this);
    auto dictionaries = MutableArray::array();
    auto qualifiedNames = availableQualifiedDatabaseNames();
    for (const auto& element : *qualifiedNames) {
        Ref<String> database;
        Ref<String> adaptor;
        databaseName(&database, &adaptor, *descriptionOf(element.get()));
        if (database && adaptor)
            dictionaries->addObject(Dictionary::withEntries({{"adaptorName"_s, adaptor}, {"databaseName"_s, database}}).get());
    }
    return dictionaries;
}

int32_t OVHostManager::statusForDatabaseWithQualifiedDatabaseName(const String& qualifiedName)
{
    Ref<String> database;
    Ref<String> adaptor;
    databaseName(&database, &adaptor, qualifiedName);
    return database && adaptor ? statusForDatabaseNamed(*database, *adaptor) : -1;
}

int32_t OVHostManager::statusForDatabaseNamed(const String& name, const String& adaptorName)
{
    auto* channel = hostChannelForAdaptorName(adaptorName);
    // An adaptor without a channel reads as 0, stopped, whereas a channel that cannot tell answers
    // -1; callers see the two cases as different values.
    return channel ? channel->statusForDatabaseNamed(name) : 0;
}

void OVHostManager::createDatabaseWithQualifiedDatabaseName(const String& qualifiedName)
{
    Ref<String> database;
    Ref<String> adaptor;
    databaseName(&database, &adaptor, qualifiedName);
    if (database && adaptor)
        createDatabaseNamed(*database, *adaptor);
}

void OVHostManager::createDatabaseNamed(const String& name, const String& adaptorName)
{
    SRLog("%@ createDatabaseNamed %@ adaptorName %@", this, &name, &adaptorName);
    auto* channel = hostChannelForAdaptorName(adaptorName);
    if (!channel) {
        SRLog("Cound not find hostChannel for adaptorName %@", &adaptorName);
        return;
    }
    channel->createDatabaseNamed(name);
}

bool OVHostManager::startDatabaseWithQualifiedDatabaseName(const String& qualifiedName)
{
    SRLog("%@ startDatabaseWithQualifiedDatabaseName %@", this, &qualifiedName);
    Ref<String> database;
    Ref<String> adaptor;
    databaseName(&database, &adaptor, qualifiedName);
    SRLog("databaseName %@ adaptorName %@", database, adaptor);
    // The channel is looked up only with both parts at hand, and a nil channel turns into NO in
    // the return below, so an unknown adaptor is no error here.
    auto* channel = database && adaptor ? hostChannelForAdaptorName(*adaptor) : nullptr;
    SRLog("hostChannel %@", channel);
    return channel && channel->startDatabaseNamed(*database);
}

bool OVHostManager::stopDatabaseWithQualifiedDatabaseName(const String& qualifiedName)
{
    Ref<String> database;
    Ref<String> adaptor;
    databaseName(&database, &adaptor, qualifiedName);
    auto* channel = database && adaptor ? hostChannelForAdaptorName(*adaptor) : nullptr;
    return channel && channel->stopDatabaseNamed(*database);
}

Ref<String> OVHostManager::compactDatabaseName(const String& name)
{
    SRLog("%@::%@ called. Here for backwards compatibility only. Remove this!", String::withUTF8(className()), "compactDatabaseName:"_s);
    return Ref<String>(const_cast<String*>(&name));
}

Ref<String> OVHostManager::qualifiedDatabaseNameFromDatabase(const String& database, const String& adaptorName)
{
    return String::format("[%@]::%@", &adaptorName, &database);
}

void OVHostManager::databaseName(Ref<String>* databaseName, Ref<String>* adaptorName, const String& qualifiedName)
{
    const std::u16string& characters = qualifiedName.characters();
    // The first "]::" splits the name, so a database name may contain that sequence again but an
    // adaptor name may not.
    size_t marker = characters.find(u"]::");
    // These defaults stand when no marker is found: the whole input is then the database name.
    Ref<String> adaptor = "FrontBase"_s;
    Ref<String> database = String::withCharacters(characters);
    // The marker must leave room for the opening bracket, or marker - 1 would wrap around. In
    // "[A]::hr" the marker is at 2: the adaptor is one character from index 1, "A", and the
    // database starts at 2 + 3 = 5, "hr". The first character is dropped without being compared
    // with "[".
    if (marker != std::u16string::npos && marker >= 1) {
        adaptor = String::withCharacters(characters.substr(1, marker - 1));
        database = String::withCharacters(characters.substr(marker + 3));
    }
    if (databaseName)
        *databaseName = database;
    if (adaptorName)
        *adaptorName = adaptor;
}

Ref<String> OVHostManager::fullyQualifiedDatabaseNameFromDatabase(const String& qualifiedName, const String& hostName)
{
    return String::format("%@@%@", &qualifiedName, &hostName);
}

void OVHostManager::qualifiedDatabaseName(Ref<String>* qualifiedName, Ref<String>* hostName, const String& fullyQualifiedName)
{
    const std::u16string& characters = fullyQualifiedName.characters();
    // For "[A]::hr@host1" the position is 7: the seven characters before it are the qualified name
    // "[A]::hr", and the host "host1" starts at 8.
    size_t at = characters.find(u'@');
    if (qualifiedName)
        *qualifiedName = at == std::u16string::npos ? nullptr : String::withCharacters(characters.substr(0, at));
    if (hostName)
        *hostName = at == std::u16string::npos ? nullptr : String::withCharacters(characters.substr(at + 1));
}
