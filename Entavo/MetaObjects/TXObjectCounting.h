#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>
#include <memory>
#include <vector>

class Number;
class Object;
class OVEditingContext;
class String;
class TXDocumentNumberSource;

// The document-number service: sequential numbers per class name and hint, drawn from the
// counters of the database of the editing context given (a class without instances).
class TXObjectCounting {
public:
    // The counters of draws outside any database (no context, or one without counters); none
    // until set (draws then answer nil).
    static void setNumberSource(std::shared_ptr<TXDocumentNumberSource> source);
    static std::shared_ptr<TXDocumentNumberSource> numberSource();
    // The context's own counters, else the ones set above.
    static std::shared_ptr<TXDocumentNumberSource> numberSourceOfContext(OVEditingContext* context);
    // The source of a counter service the settings configure, or nil (the connections of a
    // database then count in the database itself). The service's client registers its provider.
    using ServiceSourceProvider = std::shared_ptr<TXDocumentNumberSource> (*)();
    static void setServiceNumberSourceProvider(ServiceSourceProvider provider);
    static std::shared_ptr<TXDocumentNumberSource> configuredServiceNumberSource();

    // The counter's next number in the context's database, or nil when none could be drawn.
    static Ref<Number> nextIdentForTXClassNamed(const String& className, const Object* hint, OVEditingContext* context);
    static Ref<Number> nextIdentForTXClassNamed(const String& className, const Object* hint, int32_t start);
};

// The numbers one save draws. A save that goes through commits them; numbers of a save that
// fails (the scope ends without commit) go back to their counters, newest first.
class TXDocumentNumbers {
public:
    // The numbers come from the context's database (numberSourceOfContext).
    explicit TXDocumentNumbers(OVEditingContext* context = nullptr) : context_(context) {}
    TXDocumentNumbers(const TXDocumentNumbers&) = delete;
    TXDocumentNumbers& operator=(const TXDocumentNumbers&) = delete;
    ~TXDocumentNumbers();

    // The counter's next number for this save, or nil.
    Ref<Number> draw(const String& className, const Object* hint);
    void commit();

private:
    struct Drawn {
        Ref<String> className;
        Ref<Object> hint;
        Ref<Number> ident;
        std::shared_ptr<TXDocumentNumberSource> source;
    };
    OVEditingContext* context_;
    std::vector<Drawn> drawn_;
};
