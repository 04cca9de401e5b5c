/*
 * Switches off TCP's holding back of small segments; a closed handle is skipped and a failure only
 * logged.
 */
#include "Baserik/RemoteMessaging/SRRemoteLink.h"

#include "Baserik/Logging/SRLog.h"

#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

void sendFramesWithoutDelay(const SRFileHandle& handle)
{
    int on = 1;
    if (handle.sock() >= 0 && setsockopt(handle.sock(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) < 0)
        SRLog("TCP_NODELAY could not be set: %s", strerror(errno));
}
