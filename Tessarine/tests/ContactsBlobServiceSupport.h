#pragma once

// The blob service program on a free port as the service the stored files of a test go to.

#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"

#include <string>

class ContactsBlobService {
public:
    // Makes the program the stored files' service; NO when it reported no port.
    bool start()
    {
        if (service.port() <= 0)
            return false;
        client = SRBlobServiceClient::initWithHost(*String::withUTF8("127.0.0.1"), service.port());
        Contacts_File::setBlobManager(client.get());
        return true;
    }
    // The files' service is the settings' again.
    void stop() { Contacts_File::setBlobManager(nullptr); }
    ~ContactsBlobService() { stop(); }

    // What the service holds for the stored file of the key, "(none)" when nothing.
    std::string contentsOf(Object* key)
    {
        auto* number = as<Number>(key);
        Ref<Data> contents = number && client ? client->getContentsWithFileId(*number, *String::withUTF8("ROOT")) : nullptr;
        return contents ? std::string(contents->view()) : "(none)";
    }

    ServiceProcess service {BLOB_SERVICE_PROGRAM};
    ScopedUserDefault root {"BlobService_ROOT", ""_s};
    Ref<SRBlobServiceClient> client;
};
