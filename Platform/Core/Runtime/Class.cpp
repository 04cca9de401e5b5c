/*
 * Keeps the process-wide table of classes by name and, for each class, finds the methods that
 * selectors and keys reach. A lookup walks the published method tables from the class up to its
 * root and remembers the answer under the generation it began with. addMethods copies a class's
 * table, changes the copy, publishes it and then raises the generation, which outdates the answers
 * remembered for all classes, subclasses included. Key lookups are built on selector lookups and
 * let through only methods registered for key access.
 */
#include "Platform/Core/Runtime/Class.h"

#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ResolutionCache.h"

#include <fmt/format.h>

#include <dlfcn.h>
#include <map>
#include <unordered_map>

namespace {

struct ClassTable {
    std::mutex mutex;
    // std::less<> lets named search with a string_view without building a string. The map's order
    // is also the order of allClasses.
    std::map<std::string, const Class*, std::less<>> classes;
};

ClassTable& classTable()
{
    // Made on first use, because classes register while static objects of other source files are
    // still being constructed. It is not deleted, so it stays usable during static destruction.
    static auto* instance = new ClassTable;
    return *instance;
}

// Changes of method tables are serialised; each one starts a new generation, which makes every
// remembered lookup stale.
struct MethodRegistry {
    std::mutex mutex;
    // Starts at 1 because the keyValueCodingReplaced word of a new class is 0, which reads as
    // generation 0 and so cannot pass for a current answer.
    std::atomic<uint64_t> generation {1};
};

MethodRegistry& methodRegistry()
{
    static auto* instance = new MethodRegistry;
    return *instance;
}

using MethodTable = std::unordered_map<Selector, const Method*>;

// "name" -> "setName:"
std::string setterNameOf(const std::string& key)
{
    std::string name = "set" + key + ":";
    // Index 3 is the first character after "set". Only a to z is raised, so "_id" gives "set_id:".
    if (!key.empty() && key[0] >= 'a' && key[0] <= 'z')
        name[3] = static_cast<char>(key[0] - 'a' + 'A');
    return name;
}

// The method of the kind and argument count that the selector names on the class; nullptr for
// none and for any other method.
const Method* methodOfKind(const Class& cls, const std::optional<Selector>& selector, MethodKind kind, size_t argumentCount)
{
    // The nearest registration decides before its kind is looked at: a subclass that registers
    // "name" as an operation hides a key accessor "name" of its superclass, and the key then
    // reaches nothing.
    const Method* method = selector ? cls.method(*selector) : nullptr;
    if (!method || method->kind != kind || method->argumentTypes.size() != argumentCount)
        return nullptr;
    return method;
}

} // namespace

// What one key reaches on one class, resolved and remembered together; a null member means that
// there is no method of that kind.
struct Class::KeyMethods {
    const Method* accessor = nullptr;
    const Method* setter = nullptr;
    const Method* derivedAccessor = nullptr;
};

struct Class::State {
    // The methods registered on the class itself; replaced whole by addMethods.
    std::atomic<const MethodTable*> ownMethods {nullptr};
    // Every table and method ever published, kept because a reader may still hold them.
    std::vector<std::unique_ptr<MethodTable>> tables;
    // Held by pointer so that a Method keeps its address when the vector grows, since tables and
    // remembered lookups store that address.
    std::vector<std::unique_ptr<Method>> methods;
    // The method each selector finds up the chain (or none), by the selector's interned name.
    ResolutionCache<const Method*> methodsBySelector {methodRegistry().generation};
    // The methods each key reaches, by the interned key.
    ResolutionCache<KeyMethods> methodsByKey {methodRegistry().generation};
    // keyValueCodingReplaced's answer in its lowest bit, the generation it holds for above it: one
    // word, so that a reader never pairs an answer with another generation.
    std::atomic<uint64_t> keyValueCodingReplaced {0};
};

Class::Class(std::string name, const Class* superclass, Factory factory, const void* codeAddress)
    : name_(std::move(name))
    , superclass_(superclass)
    , factory_(factory)
    , codeAddress_(codeAddress)
    , state_(new State)
{
    auto& table = classTable();
    std::lock_guard lock(table.mutex);
    // From here on the class can be found by name, which is before the builder in DEFINE_CLASS has
    // added its methods.
    auto [position, inserted] = table.classes.emplace(name_, this);
    if (!inserted) {
        // The destructor does not run for an object whose constructor throws, so the state must be
        // deleted by hand.
        delete state_;
        throw InternalInconsistencyException("class " + name_ + " is registered twice");
    }
}

Class::~Class() { delete state_; }

// A class counts as a subclass of itself.
bool Class::isSubclassOf(const Class& other) const noexcept
{
    for (const Class* cls = this; cls; cls = cls->superclass_) {
        if (cls == &other)
            return true;
    }
    return false;
}

Ref<Object> Class::createInstance() const
{
    if (!factory_)
        throw InvalidArgumentException("class " + name_ + " cannot be instantiated by name");
    return factory_();
}

const Method* Class::method(const Selector& selector) const
{
    const void* identity = &selector.name();
    // Read before the search: if a table changes meanwhile, the answer is stored under the old
    // generation and the next lookup searches again. Read afterwards, an outdated answer could
    // pass for a current one.
    const uint64_t generation = state_->methodsBySelector.generation();
    // The entry found may hold a null pointer, because the absence of a method is remembered as
    // well.
    if (const Method* const* found = state_->methodsBySelector.find(identity, generation))
        return *found;

    const Method* method = nullptr;
    // Stops at the first class that has the selector, so a subclass's method wins over that of its
    // superclass.
    for (const Class* cls = this; cls && !method; cls = cls->superclass_) {
        const MethodTable* table = cls->state_->ownMethods.load(std::memory_order_acquire);
        if (!table)
            continue;
        auto found = table->find(selector);
        if (found != table->end())
            method = found->second;
    }
    state_->methodsBySelector.remember(identity, generation, method);
    return method;
}

const Method* Class::categoryReplacement(const Selector& selector) const
{
    const Method* found = method(selector);
    // Looks only at the method that wins the search, so a subclass's own method hides a category's
    // replacement on its superclass.
    return found && !found->category.empty() ? found : nullptr;
}

bool Class::keyValueCodingReplaced() const noexcept
{
    const uint64_t generation = methodRegistry().generation.load(std::memory_order_acquire);
    const uint64_t known = state_->keyValueCodingReplaced.load(std::memory_order_acquire);
    if (known >> 1 == generation)
        return (known & 1) != 0;
    static const Selector read("valueForKey:");
    static const Selector write("takeValue:forKey:");
    const bool replaced = categoryReplacement(read) || categoryReplacement(write);
    // With generation 5 and a replacement the word is 5 << 1 | 1 = 11; reading it back, 11 >> 1
    // gives 5 and 11 & 1 gives true. If a slower thread stores an older generation last, the next
    // call merely works the answer out again.
    state_->keyValueCodingReplaced.store(generation << 1 | (replaced ? 1 : 0), std::memory_order_release);
    return replaced;
}

const Method* Class::keyAccessor(const String& key) const { return keyMethods(key).accessor; }

const Method* Class::keySetter(const String& key) const { return keyMethods(key).setter; }

const Method* Class::derivedKeyAccessor(const String& key) const { return keyMethods(key).derivedAccessor; }

Class::KeyMethods Class::keyMethods(const String& key) const
{
    const Key* interned = Key::existing(key);
    if (!interned) {
        // A text that names no selector reaches nothing and is not interned: texts from outside
        // must not grow the table. One that does becomes a key, so that the next lookup is quick.
        const std::string name = key.utf8();
        if (!Selector::existing(name) && !Selector::existing(setterNameOf(name)) && !Selector::existing(name + ":"))
            return {};
        interned = &Key::named(key);
    }

    // Taken before the methods are resolved, for the same reason as in method.
    const uint64_t generation = state_->methodsByKey.generation();
    if (const KeyMethods* found = state_->methodsByKey.find(interned, generation))
        return *found;

    const std::string name = interned->utf8();
    // The key "name" is tried as "name", "setName:" and "name:". Each result must also have the
    // matching kind and argument count, so a key spelled "setName:" finds the setter under that
    // name but does not get it as an accessor.
    const KeyMethods resolved {
        methodOfKind(*this, Selector::existing(name), MethodKind::KeyAccessor, 0),
        methodOfKind(*this, Selector::existing(setterNameOf(name)), MethodKind::KeySetter, 1),
        methodOfKind(*this, Selector::existing(name + ":"), MethodKind::DerivedKeyAccessor, 1),
    };
    state_->methodsByKey.remember(interned, generation, resolved);
    return resolved;
}

void Class::addMethods(std::vector<Method> methods)
{
    // A builder that registered nothing, as for a class defined without a setup, leaves the
    // generation alone and so keeps remembered lookups valid.
    if (methods.empty())
        return;
    auto& registry = methodRegistry();
    std::lock_guard lock(registry.mutex);
    const MethodTable* current = state_->ownMethods.load(std::memory_order_relaxed);
    // Works on a copy because other threads may be searching the current table, which must not
    // change once it is published.
    auto table = current ? std::make_unique<MethodTable>(*current) : std::make_unique<MethodTable>();
    for (Method& method : methods) {
        const Method*& slot = (*table)[method.selector];
        // Logs only when two different categories compete. A category replacing the class's own
        // method is the ordinary case and stays silent.
        if (slot && !slot->category.empty() && !method.category.empty() && slot->category != method.category) {
            writeLogLine(fmt::format("category {} replaces {} of class {}, which category {} replaced already",
                method.category, method.selector.name(), name_, slot->category));
        }
        state_->methods.push_back(std::make_unique<Method>(std::move(method)));
        slot = state_->methods.back().get();
    }
    state_->tables.push_back(std::move(table));
    // The table must be published before the generation is raised. The other way round, a lookup
    // could find the old method and remember it under the new generation.
    state_->ownMethods.store(state_->tables.back().get(), std::memory_order_release);
    registry.generation.fetch_add(1, std::memory_order_acq_rel);
}

// Leaves out inherited selectors, and the order is that of a hash table, so callers cannot rely on
// it.
std::vector<Selector> Class::ownSelectors() const
{
    std::vector<Selector> selectors;
    const MethodTable* table = state_->ownMethods.load(std::memory_order_acquire);
    if (!table)
        return selectors;
    selectors.reserve(table->size());
    for (const auto& entry : *table)
        selectors.push_back(entry.first);
    return selectors;
}

std::string Class::modulePath() const
{
    Dl_info info {};
    // dladdr answers 0 when the address belongs to no loaded module. DEFINE_CLASS passes the
    // address of the class's staticClass function, which lies in the module that defines the
    // class.
    if (!codeAddress_ || !dladdr(codeAddress_, &info) || !info.dli_fname)
        return {};
    return info.dli_fname;
}

const Class* Class::named(std::string_view name)
{
    auto& table = classTable();
    std::lock_guard lock(table.mutex);
    auto found = table.classes.find(name);
    return found == table.classes.end() ? nullptr : found->second;
}

std::vector<const Class*> Class::allClasses()
{
    auto& table = classTable();
    std::lock_guard lock(table.mutex);
    // Copied under the lock, so the caller can go through the list while further classes register.
    std::vector<const Class*> classes;
    classes.reserve(table.classes.size());
    for (const auto& entry : table.classes)
        classes.push_back(entry.second);
    return classes;
}

bool Class::liveCountsKept() noexcept { return TESSARINE_LIVE_COUNTS; }

namespace runtime_detail {

void checkKeyValueRegistration(const Class& cls, const Method& method)
{
    static const Selector valueForKey("valueForKey:");
    static const Selector takeValueForKey("takeValue:forKey:");
    // Lets through the root class, which has no superclass, as well as methods of a category and
    // all other selectors. What remains is a derived class registering one of the two selectors
    // itself, which would change calls by name but not C++ calls of the virtual.
    if (!cls.superclass() || !method.category.empty() || !(method.selector == valueForKey || method.selector == takeValueForKey))
        return;
    throw InternalInconsistencyException(fmt::format(
        "class {} registers {} as its own method; it overrides ownValueForKey or ownTakeValueForKey instead", cls.name(),
        method.selector.name()));
}

} // namespace runtime_detail
