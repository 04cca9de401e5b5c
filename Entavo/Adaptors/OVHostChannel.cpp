/*
 * Gives adaptor subclasses neutral defaults to override, plus two shared pieces built on them. The
 * qualified listing asks the virtual hooks for the names and the adaptor name, sorts, then lets
 * OVHostManager format each entry, so a subclass supplies raw names only. The class lookup is how
 * OVHostManager finds the subclass to instantiate for an adaptor.
 */
#include "Entavo/Adaptors/OVHostChannel.h"

#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/Adaptors/OVHostManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OVHostChannel, Object, );

bool OVHostChannel::initWithHostName(const String&) { return true; }
bool OVHostChannel::initWithDatabasePath(const String&) { return false; }
Ref<String> OVHostChannel::adaptorName() { return nullptr; }
// Hands back the caller's own string object; the const_cast is there because Ref takes a mutable
// pointer.
Ref<String> OVHostChannel::compactDatabaseName(const String& name) { return Ref<String>(const_cast<String*>(&name)); }
Ref<Array> OVHostChannel::availableDatabaseNames() { return nullptr; }
int32_t OVHostChannel::statusForDatabaseNamed(const String&) { return -1; }
bool OVHostChannel::createDatabaseNamed(const String&) { return false; }
bool OVHostChannel::startDatabaseNamed(const String&) { return false; }
bool OVHostChannel::stopDatabaseNamed(const String&) { return false; }

Ref<Array> OVHostChannel::availableQualifiedDatabaseNames()
{
    auto names = availableDatabaseNames();
    auto adaptor = adaptorName();
    // A nil list becomes an empty array, so callers can append the result without a check.
    if (!names)
        return Array::array();
    auto sorted = names->sortedArrayUsingComparator([](Object* left, Object* right) {
        return descriptionOf(left)->compare(*descriptionOf(right));
    });
    Array::Elements qualified;
    for (const auto& name : *sorted)
        qualified.push_back(OVHostManager::qualifiedDatabaseNameFromDatabase(*descriptionOf(name.get()), adaptor ? *adaptor : *""_s));
    return Array::withElements(std::move(qualified));
}

int32_t OVHostChannel::statusForDatabaseNamed(const String&, const String&) { return -1; }

const Class* OVHostChannel::hostChannelClassForClassName(const String& name)
{
    if (const Class* found = Class::named(name.utf8()))
        return found;
    // The returned manager is ignored: the call is made for its loading effect, after which the
    // same lookup can succeed.
    OVAdaptorManager::sharedManager();
    return Class::named(name.utf8());
}
