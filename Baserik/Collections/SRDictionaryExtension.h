#pragma once

#include "Platform/Core/Collections/Dictionary.h"

class Data;
class Date;
class Number;

// Operations added to dictionaries. Dictionaries also answer "valueForKey:" with their own rule:
// a format suffix ("amount@moneyString") formats the entry through the formatter registry, and a
// dotted key whose head holds a dictionary or an enterprise object continues in that value;
// anything else is the entry stored under the whole key.

// The values of the keys in the keys' order, the null value for a missing key.
Ref<Array> arrayForKeys(const Dictionary& self, const Array& keys);
// Without ignoreNulls: the values in the keys' order, or nil when a key has no value. With it:
// the distinct values of the keys that have one, in no particular order.
Ref<Array> objectsForKeys(const Dictionary& self, const Array& keys, bool ignoreNulls = false);

// Scalar values of an entry; 0 when it is missing or does not answer the value.
int integerForKey(const Dictionary& self, const String& key);
float floatForKey(const Dictionary& self, const String& key);
double doubleForKey(const Dictionary& self, const String& key);

// A number entry unchanged; nil for a missing entry or an empty text; else a number of the text.
Ref<Number> intNumberForKey(const Dictionary& self, const String& key);
Ref<Number> longLongNumberForKey(const Dictionary& self, const String& key);
// Texts are read with either decimal separator: "1.234,56" and "1,234.56" both give 1234.56.
Ref<Number> floatNumberForKey(const Dictionary& self, const String& key);
Ref<Number> doubleNumberForKey(const Dictionary& self, const String& key);
// A text is read in double precision and answered as a decimal number of that value, unrounded.
Ref<Number> moneyNumberForKey(const Dictionary& self, const String& key);

// A text entry read as "%d.%m.%Y", else as "%Y-%m-%d %H:%M:%S %z", in the default time zone; nil
// for a missing or empty text, and (logged) for an unreadable one.
Ref<Date> dateForKey(const Dictionary& self, const String& key);

// The Base64 decoding of a text entry; nil for anything else.
Ref<Data> base64DecodedDataForKey(const Dictionary& self, const String& key);

// A text entry converted by a database type name ("DOUBLE PRECISION", "FLOAT", "INT"); other
// type names answer the entry unchanged.
Ref<Object> valueForKey(const Dictionary& self, const String& key, const String& externalType);

// The smallest number key, counting up from the count, that has no entry.
Ref<Number> freeNumberKey(const Dictionary& self);

// A mutable copy with the pair added when both are non-nil.
Ref<MutableDictionary> dictionaryByAddingObject(const Dictionary& self, Object* object, const Object* key);
// The receiver completed by the pairs of other whose key it answers nil for: a mutable receiver
// in place, an immutable one in a copy made on the first addition; the receiver when nothing is added.
Ref<Dictionary> dictionaryByAddingObjectsFromDictionary(Dictionary& self, const Dictionary& other);
// The receiver for an empty key list, else a mutable copy without those keys.
Ref<Dictionary> dictionaryAfterRemovingValuesForKeys(Dictionary& self, const Array& keys);
// Each value mapped to its key; of repeated values the pair met last wins.
Ref<Dictionary> dictionaryAfterExchangingKeysAndValues(const Dictionary& self);

// A flat dictionary of element names to element texts, read with the markup tag scanner: an
// XML declaration line is dropped, attributes are ignored, nested elements stay raw text, empty
// contents are left out and a later element of the same name replaces an earlier one.
Ref<MutableDictionary> dictionaryFromXML(const String& text);
