#pragma once

class Object;
class SRArchiver;
class SRUnarchiver;

// What a class implements to travel in the system archive. The class inherits this interface next
// to Object and registers with c.archivable() in DEFINE_CLASS; the reader creates an object of it
// through the class's factory and then lets it read its content. The platform's value classes
// take part without it (see isArchivable).
//
//     class SRGridPoint : public Object, public SRArchivingProtocol {
//         OBJECT_CLASS(SRGridPoint)
//     public:
//         void encodeWithArchiver(SRArchiver& archiver) const override { archiver.encodeInt(x_); }
//         void initWithArchiver(SRUnarchiver& unarchiver) override { x_ = unarchiver.decodeInt(); }
//     };
//     DEFINE_CLASS(SRGridPoint, Object, c.archivable(););
//
// The reader must call the decoders in the order in which the writer called the encoders.
class SRArchivingProtocol {
public:
    virtual ~SRArchivingProtocol() = default;

    // Writes the object's content through the archiver's encoders.
    virtual void encodeWithArchiver(SRArchiver& archiver) const = 0;
    // First phase of reading, on a fresh instance: reads plain fields.
    virtual void initWithArchiver(SRUnarchiver& unarchiver) = 0;
    // Second phase, after the object has been registered under its identifier, so that the nested
    // objects read here may refer back to it.
    virtual void initializeFromArchiver(SRUnarchiver& unarchiver) { }
};

// YES for the platform's value classes with archive content (strings, data, numbers, decimal
// numbers, the null value, arrays, dictionaries, dates, time zones, notifications, exception
// objects, values) and for objects of classes that implement SRArchivingProtocol and are
// registered as archivable. Sets are not archivable.
bool isArchivable(const Object* object);
