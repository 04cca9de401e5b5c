// The mail service: the outside mail service's stand-in. It hands every mail to the one SMTP
// server it is told (--smtp HOST:PORT, 127.0.0.1:25 unless told) and keeps the users' mail
// settings in its folder.

#include "Services/MailService/MailService.h"
#include "Services/Support/ServiceProgram.h"

#include "Mailvane/MailService/SRSimpleSMTPController.h"
#include "Platform/Core/Runtime/Exception.h"

int main(int argc, char** argv)
{
    return runServiceProgram(argc, argv, "MailService", MailServiceDefaultPort, quilletServiceProtocol(),
        [](const ServiceOptions& options) -> Ref<Object> {
            SMTPServer server;
            const std::string& smtp = options.ownOptions.at("--smtp");
            if (!SMTPServer::parse(smtp, server))
                throw InvalidArgumentException("--smtp takes HOST:PORT, not \"" + smtp + "\"");
            return make<MailService>(options.folder, server);
        },
        {{"--smtp", "127.0.0.1:25"}});
}
