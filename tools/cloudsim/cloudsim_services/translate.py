"""Machine translation (POST /v1/its?authorization=...&host=...&date=...).

The gateway checks the HMAC-SHA256 authorisation before the body is looked
at; its refusals are HTTP errors with a {"message": ...} body:

  401 "Unauthorized"                          authorization, host or date missing
  401 "HMAC signature cannot be verified"     authorization not Base64 of
                                              api_key="",algorithm="",headers="",signature=""
                                              or another algorithm or header list
  401 "Invalid API key"                       unknown api_key (simulator's wording)
  401 "HMAC signature does not match"         signature over "host: <host>\\ndate: <date>\\n
                                              POST /v1/its HTTP/1.1" wrong, or host not
                                              the request's Host
  403 "HMAC signature cannot be verified, a valid date or x-date header is
       required for HMAC Authentication"     date unparsable or more than 300 s away

Accepted requests get HTTP 200 and {"header": {"code", "message", "sid"}, ...}:
code 0 with payload.result.text = Base64 of {"from", "to", "trans_result":
{"src", "dst"}}, or an error code: 10160 body not JSON, 10313 app_id not the
account's, 10163 a required member missing or a language not supported, 10161
text not Base64/UTF-8.
"""

import base64
import email.utils
import hashlib
import hmac
import json
import os
import re

from aiohttp import web

from . import clock, target

from .asr import split_query

DATE_WINDOW = 300
LANGUAGES = {"cn", "en", "ja", "ko", "fr", "es", "ru", "de", "it", "pt", "th", "vi", "ar"}
GATEWAY_DATE = ("HMAC signature cannot be verified, a valid date or x-date header is required for "
                "HMAC Authentication")


def sign_text(host, date, path="/v1/its"):
    return "host: %s\ndate: %s\nPOST %s HTTP/1.1" % (host, date, path)


def signature(secret, text):
    return base64.b64encode(hmac.new(secret.encode("utf-8"), text.encode("utf-8"), hashlib.sha256).digest()) \
        .decode("ascii")


class Translate:
    def __init__(self, appid, api_key, api_secret, fixtures):
        self.appid = appid
        self.api_key = api_key
        self.api_secret = api_secret
        self.fixtures = fixtures
        self.reset()

    def reset(self):
        with open(os.path.join(self.fixtures, "translations.json"), encoding="utf-8") as f:
            self.table = json.load(f)
        self.requests = []

    def translate(self, src, frm, to):
        return self.table.get("%s>%s" % (frm, to), {}).get(src, "[%s] %s" % (to, src))

    def gateway(self, request, query):
        """None when the signature holds, else the refusing response."""
        auth, host, date = query.get("authorization"), query.get("host"), query.get("date")
        if not auth or not host or not date:
            return web.json_response({"message": "Unauthorized"}, status=401)
        parsed = email.utils.parsedate_tz(date)
        if parsed is None or abs(email.utils.mktime_tz(parsed) - clock.now()) > DATE_WINDOW:
            return web.json_response({"message": GATEWAY_DATE}, status=403)
        try:
            origin = base64.b64decode(auth.encode("ascii"), validate=True).decode("utf-8")
        except (ValueError, UnicodeError):
            return web.json_response({"message": "HMAC signature cannot be verified"}, status=401)
        fields = dict(re.findall(r'(\w+)="([^"]*)"', origin))
        if set(fields) != {"api_key", "algorithm", "headers", "signature"} or \
                fields["algorithm"] != "hmac-sha256" or fields["headers"] != "host date request-line":
            return web.json_response({"message": "HMAC signature cannot be verified"}, status=401)
        if fields["api_key"] != self.api_key:
            return web.json_response({"message": "Invalid API key"}, status=401)
        expected = signature(self.api_secret, sign_text(host, date, request.path))
        if host != request.headers.get("Host", "") or not hmac.compare_digest(expected, fields["signature"]):
            return web.json_response({"message": "HMAC signature does not match"}, status=401)
        return None

    async def handle(self, request):
        query = split_query(target.raw_query(request))
        raw = await request.read()
        entry = {"query": query, "body": raw.decode("utf-8", "replace"), "code": None}
        self.requests.append(entry)
        refused = self.gateway(request, query)
        if refused is not None:
            entry["code"] = refused.status
            return refused
        sid = "its%08x@sim" % len(self.requests)

        def error(code, message):
            entry["code"] = code
            return web.json_response({"header": {"code": code, "message": message, "sid": sid}})

        try:
            body = json.loads(raw.decode("utf-8"))
        except (ValueError, UnicodeDecodeError):
            return error(10160, "parse request json error")
        if not isinstance(body, dict):
            return error(10160, "parse request json error")
        header = body.get("header") if isinstance(body.get("header"), dict) else {}
        if header.get("app_id") != self.appid:
            return error(10313, "invalid appid")
        try:
            its = body["parameter"]["its"]
            frm, to = its["from"], its["to"]
            text = body["payload"]["input_data"]["text"]
        except (KeyError, TypeError):
            return error(10163, "param validate error: required member missing")
        if frm not in LANGUAGES or to not in LANGUAGES:
            return error(10163, "param validate error: language %s>%s not supported" % (frm, to))
        try:
            src = base64.b64decode(str(text).encode("ascii"), validate=True).decode("utf-8")
        except (ValueError, UnicodeError):
            return error(10161, "base64 decode error")
        if not src:
            return error(10163, "param validate error: empty text")
        result = {"from": frm, "to": to, "trans_result": {"src": src, "dst": self.translate(src, frm, to)}}
        entry["code"] = 0
        entry["text"] = src
        encoded = base64.b64encode(json.dumps(result, ensure_ascii=False).encode("utf-8")).decode("ascii")
        return web.json_response({"header": {"code": 0, "message": "success", "sid": sid},
                                  "payload": {"result": {"seq": "0", "status": "3", "text": encoded}}})


def register(app, tr):
    app.router.add_post("/v1/its", tr.handle)

    async def settings(request):
        knobs = await request.json()
        for pair, entries in (knobs.get("translations") or {}).items():
            tr.table.setdefault(pair, {}).update(entries)
        return web.json_response({"translations": {k: v for k, v in tr.table.items() if k != "comment"}})

    async def log(request):
        return web.json_response({"requests": tr.requests})

    async def sign(request):
        """A valid signed URL for the given date (for tests)."""
        knobs = await request.json()
        date = knobs.get("date") or email.utils.formatdate(usegmt=True)
        host = knobs.get("host", request.host)
        origin = 'api_key="%s", algorithm="hmac-sha256", headers="host date request-line", signature="%s"' % (
            knobs.get("apiKey", tr.api_key), signature(knobs.get("apiSecret", tr.api_secret), sign_text(host, date)))
        auth = base64.b64encode(origin.encode("utf-8")).decode("ascii")
        from urllib.parse import quote
        return web.json_response({"url": "%s/v1/its?authorization=%s&host=%s&date=%s" % (
            target.base_url(request), auth, host, quote(date, safe="-._~"))})

    app.router.add_post("/__sim/translate", settings)
    app.router.add_get("/__sim/translate/requests", log)
    app.router.add_post("/__sim/translate/sign", sign)
