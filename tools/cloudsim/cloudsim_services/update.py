"""Update information (POST /getUpdateInfo) and installer downloads (GET /download/<name>).

The answer is a bare JSON object (no envelope): code 101 with the offer when
the offered version is newer than "appVersion", else code 100. A request with
another "action" or "appid", or a body that is not a JSON object, gets code
400. Tests set the offer and the installer through POST /__sim/update.

Offers are per platform: "offers" maps the request's "OS" to its own offer
(null: none for that platform); "offer" serves every platform without one.
A Linux offer links a .deb (named the way the package archive names it, which
is not the name the client saves it under), any other an .exe. An offer with
"force" is made whatever the version (versions that are no numbers at all);
its "size" is passed on, "installer" standing for the installer's real size.
"""

import asyncio
import json
import re
import urllib.parse

from aiohttp import web

from . import target

APPID = "Fnujp-Fkqooq-Azucsc"


def version_key(text):
    return tuple(int(x) for x in re.findall(r"\d+", text or ""))


def installer_bytes(size):
    pattern = bytes(range(251))
    return (pattern * (size // 251 + 1))[:size]


class Update:
    def __init__(self):
        self.offer = None
        self.offers = {}
        self.size = 64 * 1024
        self.chunked = False
        self.chunk_delay = 0.0
        self.requests = []

    async def get_update_info(self, request):
        raw = await request.read()
        try:
            body = json.loads(raw.decode("utf-8"))
        except (ValueError, UnicodeDecodeError):
            body = None
        self.requests.append(body if body is not None else raw.decode("utf-8", "replace"))
        if not isinstance(body, dict):
            return web.json_response({"code": 400, "message": "请求体不是JSON对象"})
        if body.get("action") != "checkVersion" or body.get("appid") != APPID:
            return web.json_response({"code": 400, "message": "action或appid无效"})
        system = body.get("OS")
        offer = self.offers[system] if isinstance(system, str) and system in self.offers else self.offer
        if not offer:
            return web.json_response({"code": 100, "message": "已是最新版本"})
        version = offer["version"]
        newer = version_key(str(version)) > version_key(str(body.get("appVersion", "")))
        if not newer and not offer.get("force"):
            return web.json_response({"code": 100, "message": "已是最新版本"})
        quoted = urllib.parse.quote(str(version), safe="")
        if system == "Linux":
            default_url = "%s/download/pelmardesk_%s_%s.%s" % (target.base_url(request), quoted,
                                                              urllib.parse.quote(str(body.get("arch") or "amd64")),
                                                              urllib.parse.quote(str(body.get("package") or "deb")))
        else:
            default_url = "%s/download/PelmarDesk-%s.exe" % (target.base_url(request), quoted)
        answer = {
            "code": 101,
            "message": "有新版本",
            "url": offer.get("url") or default_url,
            "version": version,
            "title": offer.get("title", "PelmarDesk %s" % version),
            "is_mandatory": bool(offer.get("is_mandatory", False)),
            "contents": offer.get("contents", ""),
        }
        if "size" in offer:
            answer["size"] = self.size if offer["size"] == "installer" else offer["size"]
        return web.json_response(answer, dumps=lambda o: json.dumps(o, ensure_ascii=False))

    async def download(self, request):
        data = installer_bytes(self.size)
        resp = web.StreamResponse(status=200, headers={"Content-Type": "application/octet-stream"})
        if self.chunked:
            resp.enable_chunked_encoding()
        else:
            resp.content_length = len(data)
        await resp.prepare(request)
        if request.get("sim_truncate"):
            # half of the installer, then the connection goes away
            await resp.write(data[: len(data) // 2])
            request.transport.abort()
            raise asyncio.CancelledError()
        step = 16 * 1024
        for i in range(0, len(data), step):
            await resp.write(data[i:i + step])
            if self.chunk_delay:
                await asyncio.sleep(self.chunk_delay)
        await resp.write_eof()
        return resp


def register(app, update):
    app.router.add_post("/getUpdateInfo", update.get_update_info)
    app.router.add_get("/download/{name:.*}", update.download)

    async def settings(request):
        knobs = await request.json()

        def valid(offer):
            return offer is None or (isinstance(offer, dict) and offer.get("version") not in (None, ""))

        if "offer" in knobs:
            offer = knobs["offer"]
            if not valid(offer):
                return web.json_response({"error": "offer needs a version"}, status=400)
            update.offer = offer
        if "offers" in knobs:
            offers = knobs["offers"]
            if not isinstance(offers, dict) or not all(valid(o) for o in offers.values()):
                return web.json_response({"error": "offers map a platform to an offer with a version"},
                                         status=400)
            update.offers = dict(offers)
        inst = knobs.get("installer") or {}
        if "size" in inst:
            update.size = int(inst["size"])
        if "chunked" in inst:
            update.chunked = bool(inst["chunked"])
        if "chunkDelayMs" in inst:
            update.chunk_delay = float(inst["chunkDelayMs"]) / 1000.0
        return web.json_response({"offer": update.offer, "offers": update.offers, "installer": {
            "size": update.size, "chunked": update.chunked, "chunkDelayMs": update.chunk_delay * 1000}})

    async def state(request):
        return web.json_response({"offer": update.offer, "offers": update.offers, "requests": update.requests,
                                  "installer": {"size": update.size, "chunked": update.chunked}})

    app.router.add_post("/__sim/update", settings)
    app.router.add_get("/__sim/update", state)
