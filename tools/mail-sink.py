#!/usr/bin/python3
"""A mail server for tests and walks: takes every mail over SMTP on 127.0.0.1 and keeps it.

  mail-sink.py --folder DIR --port-file PATH [--port N] [--refuse ADDRESS]...

Each mail taken is written to DIR as "<n>.eml" (the bytes as they arrived) beside "<n>.rcpt"
(the envelope's recipients, one a line), the .rcpt last. A recipient named by --refuse is
answered "550 5.1.1 <address>: Recipient address rejected". The bound port (a free one with
--port 0, the default) is written to the port file once the sink listens.
"""
import argparse
import asyncio
import os

from aiosmtpd.smtp import SMTP


class Sink:
    def __init__(self, folder, refused):
        self.folder = folder
        self.refused = {address.lower() for address in refused}
        # A sink started again over its folder goes on counting.
        self.count = sum(1 for name in os.listdir(folder) if name.endswith(".rcpt"))

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".eml", "wb") as mail:
            mail.write(envelope.original_content)
        with open(base + ".rcpt.part", "w") as recipients:
            recipients.write("".join(address + "\n" for address in envelope.rcpt_tos))
        os.rename(base + ".rcpt.part", base + ".rcpt")
        return "250 Message accepted for delivery"


async def serve(arguments):
    os.makedirs(arguments.folder, exist_ok=True)
    sink = Sink(arguments.folder, arguments.refuse)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(sink, hostname="sink.test"), "127.0.0.1", arguments.port)
    port = server.sockets[0].getsockname()[1]
    with open(arguments.port_file + ".part", "w") as port_file:
        port_file.write("%d\n" % port)
    os.rename(arguments.port_file + ".part", arguments.port_file)
    async with server:
        await server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--refuse", action="append", default=[])
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    main()
