#pragma once

#include "Platform/Core/Collections/Dictionary.h"

// The base types of the meta model: the class operations of the type rows (TXType inherits
// them). A base type's index is its position in a fixed list of names; attributes store that
// index. The type information of each base type (keys "externalType", "valueClass", "width", "precision",
// "scale", "format", "alignment") comes from the resource "basetypes" of the framework's
// resources bundle, read once.
class TXBaseTypes {
public:
    // The base types' indexes.
    enum BaseTypeIndex : int {
        LongType,
        MoneyType,
        DateType,
        TimeType,
        DateTimeType,
        StringType,
        ShortStringType,
        MediumStringType,
        LongStringType,
        TextType,
        NumberType,
        FloatType,
        DoubleType,
        IntegerType,
        TinyIntegerType,
        DataType,
        ImageType,
        BlobType,
        ByteType,
    };

    // "Long", "Money", "Date", "Time", "DateTime", "String", "ShortString", "MediumString",
    // "LongString", "Text", "Number", "Float", "Double", "Integer", "TinyInteger", "Data",
    // "Image", "Blob", "Byte", in index order.
    static const Array& baseTypeNames();
    // The name's index in that list; -1 for a name that is not in it.
    static int indexOfBaseType(const String& name);
    // The type information of the base type; nil for a name the resource does not describe.
    static Ref<Dictionary> infoForBaseType(const String& name);
    // The name at the index; nil outside the list.
    static Ref<String> baseTypeAtIndex(int index);
    // The names the resource describes, in no particular order; empty without the resource.
    static Ref<Array> baseTypes();
    // "_User_", "TXObject", "TXGroup": the types of the meta entities that properties can refer to.
    static const Array& metaTypes();
    // "Integer", the base type of every primary and foreign key.
    static Ref<String> keyType();
    // "DateTime".
    static Ref<String> timeType();
};
