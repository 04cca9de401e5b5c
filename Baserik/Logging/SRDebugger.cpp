/*
 * Traces nested passes in the log, taking the number of open passes as the indentation depth.
 */
#include "Baserik/Logging/SRDebugger.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <string>

DEFINE_CLASS(SRDebugger, Object);

SRDebugger::SRDebugger() : store_(MutableDictionary::dictionary()) {}

SRDebugger& SRDebugger::shared()
{
    static Ref<SRDebugger> instance = make<SRDebugger>();
    return *instance;
}

Ref<String> SRDebugger::indentation() const
{
    return String::withUTF8(std::string(2 * store_->count(), ' '));
}

Ref<String> SRDebugger::beginLoopWithRemark(const String& remark)
{
    // Logged before the pass is stored, so it stands at the enclosing level: with one pass open,
    // two spaces here and four inside.
    SRLog("%@>>> %@ >>>", indentation(), &remark);
    Ref<String> key = ProcessInfo::processInfo().globallyUniqueString();
    // A unique key keeps passes with equal remarks apart.
    store_->setObjectForKey(remark.copy().get(), *key);
    return key;
}

void SRDebugger::endLoop(const String& key, const String* remark)
{
    // Holds the remark beyond its removal from the store, for the closing line.
    Ref<Object> openingRemark(store_->objectForKey(key));
    if (!openingRemark)
        return;
    if (remark)
        log(*remark);
    store_->removeObjectForKey(key);
    SRLog("%@<<< %@ <<<", indentation(), openingRemark);
}

void SRDebugger::log(const String& text)
{
    SRLog("%@%@", indentation(), &text);
}
