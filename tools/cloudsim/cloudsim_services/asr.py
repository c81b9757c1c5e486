"""Speech recognition websocket (GET /v1/aiui, upgraded to a websocket).

The signed URL carries appid, checksum, curtime, param and signtype. The
query is split by hand and percent-decoded without turning "+" into a blank,
because the Base64 param travels unescaped. Refusals arrive as one text
message {"action": "error", "code": ..., "desc": ...} followed by a close:

  10105  appid unknown, checksum wrong, or curtime more than 300 s away
  10106  param missing, not Base64 of a JSON object, or a required member
         (data_type "audio", aue "raw", sample_rate, auth_id) wrong
  10107  scene other than "main" or "english"
  10114  the session limit was reached (the connection is then closed)

An accepted connection first gets {"action": "started", "code": "0"}. The
client streams binary frames; after every bytesPerResult bytes the next
scripted result of the scene is sent. The binary end marker "--end--" sends
the rest of the script (when flushOnEnd) and closes the connection after the
param's close_delay milliseconds.
"""

import asyncio
import base64
import hashlib
import json
import os
import time
import urllib.parse

from aiohttp import WSMsgType, web

from . import clock, target

END_MARKER = b"--end--"
CURTIME_WINDOW = 300
SCENES = {"main": "asr_main.json", "english": "asr_english.json"}


def split_query(raw_query):
    items = {}
    for part in raw_query.split("&"):
        if not part:
            continue
        name, _, value = part.partition("=")
        items[urllib.parse.unquote(name)] = urllib.parse.unquote(value)
    return items


def checksum(api_key, curtime, param, signtype="sha256"):
    text = (api_key + curtime + param).encode("utf-8")
    return (hashlib.md5(text) if signtype == "md5" else hashlib.sha256(text)).hexdigest()


class Asr:
    def __init__(self, appid, api_key, fixtures, session_limit=60.0):
        self.appid = appid
        self.api_key = api_key
        self.fixtures = fixtures
        self.default_limit = session_limit
        self.reset()

    def reset(self):
        self.session_limit = self.default_limit
        self.scripts = {}
        for scene, name in SCENES.items():
            with open(os.path.join(self.fixtures, name), encoding="utf-8") as f:
                self.scripts[scene] = json.load(f)
        self.bytes_per_result = None
        self.flush_on_end = True
        self.close_delay_ms = None
        self.sessions = []

    def refuse_reason(self, query):
        """(code, desc) of a refused handshake, or None."""
        if query.get("appid") != self.appid:
            return "10105", "illegal access|invalid appid"
        curtime, param = query.get("curtime", ""), query.get("param")
        signtype = query.get("signtype", "md5")
        if not curtime.isdigit() or abs(int(curtime) - clock.now()) > CURTIME_WINDOW:
            return "10105", "illegal access|curtime expired"
        if param is None:
            return "10106", "invalid parameter|param missing"
        if signtype not in ("md5", "sha256") or query.get("checksum") != checksum(self.api_key, curtime, param,
                                                                                    signtype):
            return "10105", "illegal access|checksum invalid"
        return None

    @staticmethod
    def decode_param(param):
        try:
            obj = json.loads(base64.b64decode(param.encode("ascii"), validate=True).decode("utf-8"))
        except (ValueError, UnicodeError):
            return None, ("10106", "invalid parameter|param not base64 json")
        if not isinstance(obj, dict):
            return None, ("10106", "invalid parameter|param not an object")
        if obj.get("scene") not in SCENES:
            return obj, ("10107", "illegal parameter value|scene %s" % obj.get("scene"))
        checks = [("data_type", obj.get("data_type") == "audio"), ("aue", obj.get("aue") == "raw"),
                  ("sample_rate", obj.get("sample_rate") in ("16000", "8000")),
                  ("auth_id", isinstance(obj.get("auth_id"), str) and len(obj["auth_id"]) == 32
                   and all(c in "0123456789abcdef" for c in obj["auth_id"]))]
        for name, ok in checks:
            if not ok:
                return obj, ("10106", "invalid parameter|%s" % name)
        return obj, None

    def result_message(self, session, step, index, last):
        words = step.get("words")
        if words is None:
            words = [step.get("text", "")]
        text = {"sn": index + 1, "ls": last, "bg": 0, "ed": 0,
                "ws": [{"bg": 0, "cw": [{"sc": 0, "w": w}]} for w in words]}
        if "pgs" in step:
            text["pgs"] = step["pgs"]
            if step["pgs"] == "rpl":
                text["rg"] = [session["sentenceStart"], index]
            else:
                session["sentenceStart"] = index + 1
        data = {"sub": "iat", "auth_id": session["param"].get("auth_id", ""), "text": text,
                "result_id": index + 1, "is_finish": bool(step.get("is_finish", False)), "is_last": last}
        return json.dumps({"action": "result", "code": "0", "data": data, "desc": "success",
                           "sid": session["sid"]}, ensure_ascii=False)

    async def handle(self, request):
        raw_query = target.raw_query(request)
        query = split_query(raw_query)
        session = {"id": len(self.sessions) + 1, "sid": "awa%08x@sim" % (len(self.sessions) + 1),
                   "query": query, "origin": request.headers.get("Origin", ""), "param": {}, "scene": "",
                   "refused": None, "frames": 0, "bytes": 0, "textFrames": 0, "endMarker": False,
                   "results": 0, "closedBy": None, "started": time.time(), "ended": None, "sentenceStart": 1}
        self.sessions.append(session)
        ws = web.WebSocketResponse(autoping=True)
        await ws.prepare(request)

        async def refuse(code, desc, closed_by="refused"):
            session["refused"] = session["refused"] or code
            session["closedBy"] = session["closedBy"] or closed_by
            if not ws.closed:
                await ws.send_str(json.dumps({"action": "error", "code": code, "data": "", "desc": desc,
                                              "sid": session["sid"]}))
                await ws.close()

        reason = self.refuse_reason(query)
        param = None
        if reason is None:
            param, reason = self.decode_param(query["param"])
            session["param"] = param or {}
        if reason is not None:
            await refuse(*reason)
            session["ended"] = time.time()
            return ws
        scene = param["scene"]
        session["scene"] = scene
        script = self.scripts[scene]
        steps = script.get("results", [])
        per = self.bytes_per_result if self.bytes_per_result is not None else script.get("bytesPerResult", 6400)
        delay_ms = self.close_delay_ms
        if delay_ms is None:
            try:
                delay_ms = int(param.get("close_delay", "200"))
            except ValueError:
                delay_ms = 200
        await ws.send_str(json.dumps({"action": "started", "code": "0", "data": "", "desc": "success",
                                      "sid": session["sid"]}))

        async def limit():
            await asyncio.sleep(self.session_limit)
            session["closedBy"] = session["closedBy"] or "limit"
            await refuse("10114", "session timeout", "limit")

        limiter = asyncio.ensure_future(limit())
        sent = 0
        try:
            async for msg in ws:
                if msg.type == WSMsgType.TEXT:
                    session["textFrames"] += 1
                    continue
                if msg.type != WSMsgType.BINARY or session["endMarker"]:
                    continue
                if msg.data == END_MARKER:
                    session["endMarker"] = True
                    if self.flush_on_end:
                        while sent < len(steps):
                            await ws.send_str(self.result_message(session, steps[sent], sent,
                                                                  sent == len(steps) - 1))
                            sent += 1
                            session["results"] = sent
                    await asyncio.sleep(delay_ms / 1000.0)
                    session["closedBy"] = session["closedBy"] or "end"
                    await ws.close()
                    break
                session["frames"] += 1
                session["bytes"] += len(msg.data)
                while per > 0 and sent < len(steps) and session["bytes"] >= (sent + 1) * per:
                    await ws.send_str(self.result_message(session, steps[sent], sent, sent == len(steps) - 1))
                    sent += 1
                    session["results"] = sent
        finally:
            limiter.cancel()
            session["closedBy"] = session["closedBy"] or "client"
            session["ended"] = time.time()
        return ws


def register(app, asr):
    app.router.add_get("/v1/aiui", asr.handle)

    async def settings(request):
        knobs = await request.json()
        if "sessionLimit" in knobs:
            asr.session_limit = float(knobs["sessionLimit"])
        if "bytesPerResult" in knobs:
            asr.bytes_per_result = None if knobs["bytesPerResult"] is None else int(knobs["bytesPerResult"])
        if "flushOnEnd" in knobs:
            asr.flush_on_end = bool(knobs["flushOnEnd"])
        if "closeDelayMs" in knobs:
            asr.close_delay_ms = None if knobs["closeDelayMs"] is None else int(knobs["closeDelayMs"])
        for scene, script in (knobs.get("script") or {}).items():
            if scene not in SCENES:
                return web.json_response({"error": "unknown scene %s" % scene}, status=400)
            asr.scripts[scene] = script if isinstance(script, dict) else {"results": script}
        return web.json_response({"sessionLimit": asr.session_limit, "bytesPerResult": asr.bytes_per_result,
                                  "flushOnEnd": asr.flush_on_end, "closeDelayMs": asr.close_delay_ms})

    async def sessions(request):
        return web.json_response({"sessions": asr.sessions})

    async def sign(request):
        """A valid signed URL for the given param object (for tests of the simulator and of clients)."""
        knobs = await request.json()
        param = base64.b64encode(json.dumps(knobs.get("param", {}), separators=(",", ":"), sort_keys=True)
                                 .encode("utf-8")).decode("ascii")
        curtime = str(int(knobs.get("curtime", time.time())))
        query = "appid=%s&checksum=%s&curtime=%s&param=%s&signtype=sha256" % (
            knobs.get("appid", asr.appid), checksum(knobs.get("apiKey", asr.api_key), curtime, param), curtime, param)
        return web.json_response({"url": "%s/v1/aiui?%s" % (target.base_url(request, "ws"), query)})

    app.router.add_post("/__sim/asr", settings)
    app.router.add_get("/__sim/asr/sessions", sessions)
    app.router.add_post("/__sim/asr/sign", sign)
