#pragma once

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

// A log for tracing nested passes: each open pass indents the lines logged inside it by two
// spaces, so the log shows the nesting. Lines go through SRLog. One shared instance per process,
// used from the main thread.
class SRDebugger : public Object {
    OBJECT_CLASS(SRDebugger)
public:
    SRDebugger();

    static SRDebugger& shared();

    // Logs "<indentation>>>> remark >>>" and opens a pass; answers the pass key for endLoop.
    Ref<String> beginLoopWithRemark(const String& remark);
    // Closes the pass: logs the remark (when given) inside it, then "<<< opening remark <<<" at the
    // enclosing level. A key that is not open is ignored.
    void endLoop(const String& key, const String* remark = nullptr);
    // Logs the text at the current indentation.
    void log(const String& text);

private:
    Ref<String> indentation() const;

    // Pass key to the remark that opened the pass; its count is the indentation depth.
    Ref<MutableDictionary> store_;
};
