#!/usr/bin/python3
"""Local cloud simulator for PelmarDesk's tests.

One aiohttp server on 127.0.0.1 plays every remote service the application
talks to:

  /api/<operation>              the vendor's account and record service
  /record-share/index.html      the record-share page (?code=<share code>)
  /getUpdateInfo                update information
  /download/<name>              installer downloads
  /v1/aiui                      speech recognition websocket
  /v1/its                       machine translation
  /<key> with Host <bucket>.*   object storage (virtual-host style; path-style
                                /<bucket>/<key> only with --allow-path-style)
  /__sim/...                    control endpoints for tests (see README.md)

Simulator test credentials (defaults of the options below; they open nothing
but this simulator and match the application's compiled-in defaults):

  object storage   key id  LTAI5tSimPelmarDeskTest1
                   secret  SimulatorTestSecretPelmarDesk0
                   bucket  pelmardesk-win
  recognition      appid   c10d51b0
                   api key 5e1f7e57a5e1a5e10000cafec10d51b0
  translation      appid   c10d51b1
                   api key c10d51b17a5e7a5e0000111122223333
                   secret  5ec7e7c10d51b1005ec7e7c10d51b100

Start: /usr/bin/python3 tools/cloudsim/cloudsim.py --port 0
It prints exactly one line "cloudsim listening on 127.0.0.1:<port>" once it
accepts connections. With --tls-cert and --tls-key the port speaks TLS only
(https and wss).
"""

import argparse
import asyncio
import os
import signal
import ssl
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from aiohttp import web  # noqa: E402

from cloudsim_services import asr, clock, faults, oss, store, target, translate, update, vendor  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

DEFAULTS = {
    "oss_key_id": "LTAI5tSimPelmarDeskTest1",
    "oss_secret": "SimulatorTestSecretPelmarDesk0",
    "oss_bucket": "pelmardesk-win",
    "asr_appid": "c10d51b0",
    "asr_key": "5e1f7e57a5e1a5e10000cafec10d51b0",
    "its_appid": "c10d51b1",
    "its_key": "c10d51b17a5e7a5e0000111122223333",
    "its_secret": "5ec7e7c10d51b1005ec7e7c10d51b100",
}

REQUEST_LOG_BODY_LIMIT = 64 * 1024


def parse_args(argv):
    p = argparse.ArgumentParser(description="Local cloud simulator for PelmarDesk tests")
    p.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0 picks a free one)")
    p.add_argument("--db", default=":memory:", help="SQLite file for accounts, records and objects")
    p.add_argument("--oss-key-id", default=DEFAULTS["oss_key_id"])
    p.add_argument("--oss-secret", default=DEFAULTS["oss_secret"])
    p.add_argument("--oss-bucket", default=DEFAULTS["oss_bucket"])
    p.add_argument("--oss-public-read", action="store_true", help="allow unsigned GET of objects")
    p.add_argument("--allow-path-style", action="store_true",
                   help="serve object storage requests addressed /<bucket>/<key> (the real service refuses them)")
    p.add_argument("--asr-appid", default=DEFAULTS["asr_appid"])
    p.add_argument("--asr-key", default=DEFAULTS["asr_key"])
    p.add_argument("--asr-session-limit", type=float, default=60.0,
                   help="seconds a recognition connection may last")
    p.add_argument("--fixtures", default=os.path.join(HERE, "fixtures"), help="folder of the recognition scripts")
    p.add_argument("--its-appid", default=DEFAULTS["its_appid"])
    p.add_argument("--its-key", default=DEFAULTS["its_key"])
    p.add_argument("--its-secret", default=DEFAULTS["its_secret"])
    p.add_argument("--code-ttl", type=float, default=300.0, help="validity of verification codes in seconds")
    p.add_argument("--quiet", action="store_true", help="no access log on stderr")
    p.add_argument("--exit-on-stdin-eof", action="store_true",
                   help="stop when standard input closes (the parent process went away)")
    p.add_argument("--tls-cert", help="PEM certificate (chain) of the server: the port speaks TLS only")
    p.add_argument("--tls-key", help="PEM private key of --tls-cert")
    args = p.parse_args(argv)
    if bool(args.tls_cert) != bool(args.tls_key):
        p.error("--tls-cert and --tls-key go together")
    return args


def tls_context(args):
    """The server's TLS context, or None without --tls-cert."""
    if not args.tls_cert:
        return None
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.tls_cert, args.tls_key)
    return context


def build_app(args):
    db = store.Store(args.db)
    table = faults.FaultTable()
    request_log = []

    @web.middleware
    async def log_requests(request, handler):
        if not request.path.startswith("/__sim/"):
            entry = {"service": faults.service_of(request.path), "method": request.method,
                     "path": request.path, "rawPath": target.raw_target(request), "query": dict(request.query),
                     "contentType": request.headers.get("Content-Type", ""), "body": ""}
            if request.method in ("POST", "PUT") and request.headers.get("Upgrade", "").lower() != "websocket":
                body = await request.read()
                entry["body"] = body[:REQUEST_LOG_BODY_LIMIT].decode("utf-8", "replace")
            request_log.append(entry)
        return await handler(request)

    app = web.Application(middlewares=[log_requests, faults.middleware(table)], client_max_size=256 * 1024 * 1024)
    app["store"] = db
    services = {}

    services["vendor"] = vendor.Vendor(db, code_ttl=args.code_ttl)
    vendor.register(app, services["vendor"])
    services["update"] = update.Update()
    update.register(app, services["update"])
    services["asr"] = asr.Asr(args.asr_appid, args.asr_key, args.fixtures, args.asr_session_limit)
    asr.register(app, services["asr"])
    services["translate"] = translate.Translate(args.its_appid, args.its_key, args.its_secret, args.fixtures)
    translate.register(app, services["translate"])
    faults.register(app, table)

    async def get_requests(request):
        service = request.query.get("service")
        rows = [e for e in request_log if not service or e["service"] == service]
        return web.json_response({"requests": rows})

    async def clear_requests(request):
        request_log.clear()
        return web.json_response({"requests": []})

    async def reset(request):
        db.reset()
        table.clear()
        clock.offset = 0.0
        request_log.clear()
        services["vendor"].code_ttl = args.code_ttl
        services["vendor"].fixed_code = None
        services["update"].__init__()
        services["oss"].public_read = args.oss_public_read
        services["oss"].allow_path_style = args.allow_path_style
        services["oss"].requests.clear()
        services["asr"].reset()
        services["translate"].reset()
        return web.json_response({"reset": True})

    async def set_clock(request):
        knobs = await request.json()
        clock.offset = float(knobs.get("offsetSeconds", 0))
        return web.json_response({"offsetSeconds": clock.offset, "now": clock.now()})

    async def config(request):
        base = target.base_url(request)
        return web.json_response({
            "baseUrl": base,
            "serviceBase": base + "/api/",
            "updateUrl": base + "/getUpdateInfo",
            "ossEndpoint": base,
            "ossPathStyle": services["oss"].allow_path_style,
            "ossBucket": args.oss_bucket, "ossKeyId": args.oss_key_id, "ossSecret": args.oss_secret,
            "asrUrl": target.base_url(request, "ws") + "/v1/aiui", "asrAppid": args.asr_appid,
            "asrKey": args.asr_key,
            "itsUrl": base + "/v1/its", "itsAppid": args.its_appid, "itsKey": args.its_key,
            "itsSecret": args.its_secret,
            "tls": request.scheme == "https",
        })

    app.router.add_get("/__sim/requests", get_requests)
    app.router.add_delete("/__sim/requests", clear_requests)
    app.router.add_post("/__sim/requests/clear", clear_requests)
    app.router.add_post("/__sim/reset", reset)
    app.router.add_get("/__sim/config", config)
    app.router.add_post("/__sim/clock", set_clock)

    # Object storage takes every path no other service claims; registered last.
    services["oss"] = oss.Oss(db, args.oss_key_id, args.oss_secret, [args.oss_bucket], args.oss_public_read,
                              args.allow_path_style)
    oss.register(app, services["oss"])
    app.router.add_route("*", "/{tail:.*}", services["oss"].handle)
    app["services"] = services
    return app


async def watch_stdin(stop):
    """Sets stop once standard input reaches its end."""
    reader = asyncio.StreamReader()
    loop = asyncio.get_running_loop()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while await reader.read(4096):
        pass
    stop.set()


async def serve(args):
    app = build_app(args)
    kwargs = {"access_log": None} if args.quiet else {}
    runner = web.AppRunner(app, handle_signals=False, **kwargs)
    await runner.setup()
    site = web.TCPSite(runner, "127.0.0.1", args.port, reuse_address=True, ssl_context=tls_context(args))
    await site.start()
    port = site._server.sockets[0].getsockname()[1]
    sys.stdout.write("cloudsim listening on 127.0.0.1:%d\n" % port)
    sys.stdout.flush()
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    if args.exit_on_stdin_eof:
        loop.create_task(watch_stdin(stop))
    await stop.wait()
    await runner.cleanup()
    app["store"].close()


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    if not args.quiet:
        import logging
        logging.basicConfig(level=logging.INFO, stream=sys.stderr, format="cloudsim %(message)s")
    asyncio.run(serve(args))


if __name__ == "__main__":
    main()
