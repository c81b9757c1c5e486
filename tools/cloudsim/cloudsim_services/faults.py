"""Fault injection for tests.

A fault names a target, either a service ("vendor", "share", "update",
"download", "oss", "asr", "translate", or "*" for all of them) or a path
prefix beginning with "/", and a kind:

  delay     answer normally after delayMs milliseconds
  drop      close the connection without any reply
  dropanswer  serve the request (a record is stored, an object written) and
            then close the connection without sending the answer, as when
            the network fails after the request arrived
  notjson   200 with an HTML body instead of the service's answer
  truncate  the real answer's headers (full Content-Length) and half its body,
            then the connection is closed
  status    HTTP error status `status` (default 500) with a short HTML body
  hang      never answer (the request stays open until the client gives up)
  garbage   200 with 10 MB of random bytes announced as JSON

Every fault may carry delayMs (waited before the fault acts) and count (how
many requests it hits; missing or negative means every request). The first
matching fault in the order of installation wins. Control requests below
/__sim/ are never hit.
"""

import asyncio
import os

from aiohttp import web

KINDS = ("delay", "drop", "dropanswer", "notjson", "truncate", "status", "hang", "garbage")
SERVICES = ("vendor", "share", "update", "download", "oss", "asr", "translate")
GARBAGE_SIZE = 10 * 1024 * 1024


def service_of(path):
    if path.startswith("/api/"):
        return "vendor"
    if path.startswith("/record-share/"):
        return "share"
    if path == "/getUpdateInfo":
        return "update"
    if path.startswith("/download/"):
        return "download"
    if path.startswith("/v1/aiui"):
        return "asr"
    if path.startswith("/v1/its"):
        return "translate"
    return "oss"


class FaultTable:
    def __init__(self):
        self.faults = []
        self.hits = []
        self._garbage = None

    def add(self, knobs):
        kind = knobs.get("kind")
        target = knobs.get("target") or knobs.get("service") or knobs.get("path")
        if kind not in KINDS:
            raise ValueError("unknown fault kind %r (one of %s)" % (kind, ", ".join(KINDS)))
        if not isinstance(target, str) or not (target == "*" or target.startswith("/") or target in SERVICES):
            raise ValueError("target must be a service (%s), '*' or a path prefix" % ", ".join(SERVICES))
        fault = {
            "target": target,
            "kind": kind,
            "delayMs": int(knobs.get("delayMs", 0) or 0),
            "status": int(knobs.get("status", 500) or 500),
            "count": int(knobs.get("count", -1) if knobs.get("count") is not None else -1),
        }
        self.faults.append(fault)
        return fault

    def clear(self):
        self.faults.clear()
        self.hits.clear()

    def match(self, path):
        service = service_of(path)
        for fault in self.faults:
            t = fault["target"]
            if t == "*" or t == service or (t.startswith("/") and path.startswith(t)):
                if fault["count"] == 0:
                    continue
                if fault["count"] > 0:
                    fault["count"] -= 1
                self.hits.append({"path": path, "kind": fault["kind"]})
                return fault
        return None

    def garbage(self):
        if self._garbage is None:
            self._garbage = os.urandom(GARBAGE_SIZE)
        return self._garbage


class _Dropped(Exception):
    pass


def _kill(request):
    transport = request.transport
    if transport is not None:
        transport.abort()


def middleware(table):
    @web.middleware
    async def fault_middleware(request, handler):
        if request.path.startswith("/__sim/"):
            return await handler(request)
        fault = table.match(request.path)
        if fault is None:
            return await handler(request)
        if fault["delayMs"] > 0:
            await asyncio.sleep(fault["delayMs"] / 1000.0)
        kind = fault["kind"]
        if kind == "delay":
            return await handler(request)
        if kind == "hang":
            await asyncio.sleep(24 * 3600)
        if kind == "drop":
            _kill(request)
            raise asyncio.CancelledError()
        if kind == "dropanswer":
            await handler(request)
            _kill(request)
            raise asyncio.CancelledError()
        if kind == "notjson":
            return web.Response(status=200, content_type="text/html",
                                text="<html><body><h1>502 Bad Gateway</h1></body></html>")
        if kind == "status":
            return web.Response(status=fault["status"], content_type="text/html",
                                text="<html><body><h1>%d</h1></body></html>" % fault["status"])
        if kind == "garbage":
            return web.Response(status=200, body=table.garbage(), content_type="application/json")
        if kind == "truncate":
            # Streaming handlers (downloads) look at this mark and cut their own body.
            request["sim_truncate"] = True
            real = await handler(request)
            if real.prepared:
                return real
            body = real.body if isinstance(real, web.Response) and real.body is not None else b""
            if not isinstance(body, (bytes, bytearray)):
                body = bytes(body._value) if hasattr(body, "_value") else b""
            out = web.StreamResponse(status=real.status)
            for name, value in real.headers.items():
                if name.lower() not in ("content-length", "transfer-encoding"):
                    out.headers[name] = value
            out.content_length = max(len(body), 2)
            await out.prepare(request)
            await out.write(bytes(body[: len(body) // 2]))
            _kill(request)
            raise asyncio.CancelledError()
        return await handler(request)

    return fault_middleware


def register(app, table):
    async def add_fault(request):
        try:
            knobs = await request.json()
            knob_list = knobs if isinstance(knobs, list) else [knobs]
            added = [table.add(s) for s in knob_list]
        except (ValueError, TypeError, AttributeError) as e:
            return web.json_response({"error": str(e)}, status=400)
        return web.json_response({"faults": table.faults, "added": added})

    async def list_faults(request):
        return web.json_response({"faults": table.faults, "hits": table.hits})

    async def clear_faults(request):
        table.clear()
        return web.json_response({"faults": []})

    app.router.add_post("/__sim/faults", add_fault)
    app.router.add_get("/__sim/faults", list_faults)
    app.router.add_delete("/__sim/faults", clear_faults)
    app.router.add_post("/__sim/faults/clear", clear_faults)
