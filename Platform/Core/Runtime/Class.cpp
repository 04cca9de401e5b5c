#include "Platform/Core/Runtime/Class.h"

#include "Platform/Core/Runtime/Exception.h"

#include <dlfcn.h>
#include <map>
#include <mutex>

namespace {

struct ClassTable {
    std::mutex mutex;
    std::map<std::string, const Class*, std::less<>> classes;
};

ClassTable& classTable()
{
    static auto* instance = new ClassTable;
    return *instance;
}

} // namespace

Class::Class(std::string name, const Class* superclass, Factory factory, const void* codeAddress)
    : name_(std::move(name))
    , superclass_(superclass)
    , factory_(factory)
    , codeAddress_(codeAddress)
{
    auto& table = classTable();
    std::lock_guard lock(table.mutex);
    auto [position, inserted] = table.classes.emplace(name_, this);
    if (!inserted)
        throw InternalInconsistencyException("class " + name_ + " is registered twice");
}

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
    for (const Class* cls = this; cls; cls = cls->superclass_) {
        auto found = cls->methods_.find(selector);
        if (found != cls->methods_.end())
            return found->second.get();
    }
    return nullptr;
}

void Class::addMethod(Method method)
{
    auto selector = method.selector;
    methods_[selector] = std::make_unique<Method>(std::move(method));
}

std::vector<Selector> Class::ownSelectors() const
{
    std::vector<Selector> selectors;
    selectors.reserve(methods_.size());
    for (const auto& entry : methods_)
        selectors.push_back(entry.first);
    return selectors;
}

std::string Class::modulePath() const
{
    Dl_info info {};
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
    std::vector<const Class*> classes;
    classes.reserve(table.classes.size());
    for (const auto& entry : table.classes)
        classes.push_back(entry.second);
    return classes;
}
