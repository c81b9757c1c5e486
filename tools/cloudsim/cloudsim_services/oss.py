"""Object storage compatible with the OSS REST interface (signature version 1).

Buckets are addressed path-style, /<bucket>/<key>, because virtual-host names
under 127.0.0.1 do not resolve; a request whose Host header starts with
"<bucket>." is accepted virtual-host style as well. Either way the signed
resource is "/<bucket>/<key>" with the key percent-decoded.

Authorisation: the header "Authorization: OSS <AccessKeyId>:<Signature>", or a
presigned URL with the query items OSSAccessKeyId, Expires and Signature.
Signature = Base64(HMAC-SHA1(secret, VERB "\n" Content-MD5 "\n" Content-Type
"\n" Date "\n" CanonicalizedOSSHeaders CanonicalizedResource)); a presigned
URL puts Expires where the header form has Date.
"""

import base64
import email.utils
import hashlib
import hmac
import os
import time
import urllib.parse
from xml.sax.saxutils import escape

from aiohttp import web

from . import clock

# Query items that belong to the signed resource.
SUB_RESOURCES = {
    "acl", "append", "bucketInfo", "callback", "callback-var", "cname", "comp", "cors", "delete", "endTime",
    "img", "lifecycle", "live", "location", "logging", "objectMeta", "partNumber", "position", "qos",
    "referer", "replication", "replicationLocation", "replicationProgress", "response-cache-control",
    "response-content-disposition", "response-content-encoding", "response-content-language",
    "response-content-type", "response-expires", "restore", "security-token", "startTime", "status",
    "style", "styleName", "symlink", "tagging", "udf", "uploadId", "uploads", "versionId", "versioning",
    "versions", "vod", "website", "x-oss-process",
}

SKEW_LIMIT = 15 * 60


def canonical_headers(headers):
    """x-oss-* headers: lower-case names, sorted, "name:value\\n" each."""
    items = {}
    for name, value in headers.items():
        low = name.lower()
        if low.startswith("x-oss-"):
            items[low] = value.strip() if low not in items else items[low] + "," + value.strip()
    return "".join("%s:%s\n" % (k, items[k]) for k in sorted(items))


def canonical_resource(bucket, key, query_items):
    resource = "/%s/%s" % (bucket, key) if bucket else "/"
    subs = sorted((k, v) for k, v in query_items if k in SUB_RESOURCES)
    if subs:
        resource += "?" + "&".join(k if v == "" else "%s=%s" % (k, v) for k, v in subs)
    return resource


def string_to_sign(verb, content_md5, content_type, date, oss_headers, resource):
    return "%s\n%s\n%s\n%s\n%s%s" % (verb, content_md5, content_type, date, oss_headers, resource)


def sign(secret, text):
    digest = hmac.new(secret.encode("utf-8"), text.encode("utf-8"), hashlib.sha1).digest()
    return base64.b64encode(digest).decode("ascii")


def presign(endpoint, key_id, secret, bucket, key, expires, verb="GET"):
    """A presigned path-style link, as tests and the C++ side build it."""
    sig = sign(secret, string_to_sign(verb, "", "", str(expires), "", "/%s/%s" % (bucket, key)))
    return "%s/%s/%s?OSSAccessKeyId=%s&Expires=%d&Signature=%s" % (
        endpoint, bucket, urllib.parse.quote(key, safe="/"), key_id, expires,
        urllib.parse.quote(sig, safe=""))


def request_id():
    return os.urandom(12).hex().upper()


def http_date(ts=None):
    return email.utils.formatdate(ts if ts is not None else clock.now(), usegmt=True)


def iso_time(ts):
    return time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime(ts))


class Oss:
    def __init__(self, store, key_id, secret, buckets, public_read=False):
        self.store = store
        self.key_id = key_id
        self.secret = secret
        self.buckets = set(buckets)
        self.public_read = public_read
        self.requests = []

    # --- errors -------------------------------------------------------------
    def error(self, request, status, code, message, bucket="", **extra):
        rid = request_id()
        host = request.headers.get("Host", "")
        parts = ['<?xml version="1.0" encoding="UTF-8"?>', "<Error>",
                 "  <Code>%s</Code>" % escape(code),
                 "  <Message>%s</Message>" % escape(message),
                 "  <RequestId>%s</RequestId>" % rid,
                 "  <HostId>%s</HostId>" % escape(host)]
        for name, value in extra.items():
            parts.append("  <%s>%s</%s>" % (name, escape(str(value)), name))
        parts.append("</Error>")
        body = "\n".join(parts) + "\n"
        self.requests[-1]["error"] = code if self.requests else None
        return web.Response(status=status, body=body.encode("utf-8"), content_type="application/xml",
                            headers={"x-oss-request-id": rid, "Server": "AliyunOSS", "Date": http_date()})

    # --- addressing -----------------------------------------------------------
    def locate(self, request):
        """(bucket, key) from the Host header or the path; the key decoded."""
        raw = request.raw_path.split("?", 1)[0]
        host = request.headers.get("Host", "").split(":")[0]
        for bucket in self.buckets:
            if host.startswith(bucket + "."):
                return bucket, urllib.parse.unquote(raw.lstrip("/"), encoding="utf-8", errors="strict")
        path = raw.lstrip("/")
        bucket, _, key = path.partition("/")
        return urllib.parse.unquote(bucket), urllib.parse.unquote(key, encoding="utf-8", errors="strict")

    # --- authorisation ----------------------------------------------------------
    def check_auth(self, request, bucket, key, query_items):
        """None when allowed, else an error response."""
        query = dict(query_items)
        auth = request.headers.get("Authorization")
        md5 = request.headers.get("Content-MD5", "")
        ctype = request.headers.get("Content-Type", "")
        oss_headers = canonical_headers(request.headers)
        resource = canonical_resource(bucket, key, query_items)
        if auth is not None:
            if not auth.startswith("OSS ") or ":" not in auth:
                return self.error(request, 400, "InvalidArgument", "Authorization header is invalid.",
                                  ArgumentName="Authorization", ArgumentValue=auth)
            key_id, _, provided = auth[4:].strip().partition(":")
            date = request.headers.get("Date", "")
            if not date:
                return self.error(request, 403, "AccessDenied", "Date header not found.")
            parsed = email.utils.parsedate_tz(date)
            if parsed is None:
                return self.error(request, 403, "AccessDenied", "Invalid date string: %s." % date)
            when = email.utils.mktime_tz(parsed)
            if abs(when - clock.now()) > SKEW_LIMIT:
                return self.error(request, 403, "RequestTimeTooSkewed",
                                  "The difference between the request time and the current time is too large.",
                                  RequestTime=iso_time(when), ServerTime=iso_time(clock.now()),
                                  MaxAllowedSkewMilliseconds=SKEW_LIMIT * 1000)
            signed_date = date
        elif "Signature" in query or "OSSAccessKeyId" in query:
            key_id = query.get("OSSAccessKeyId", "")
            provided = query.get("Signature", "")
            expires = query.get("Expires", "")
            try:
                exp = int(expires)
            except ValueError:
                return self.error(request, 403, "AccessDenied", "Invalid expires parameter.")
            if exp < clock.now():
                return self.error(request, 403, "AccessDenied", "Request has expired.",
                                  Expires=iso_time(exp), ServerTime=iso_time(clock.now()))
            signed_date = expires
        else:
            if self.public_read and request.method in ("GET", "HEAD"):
                return None
            return self.error(request, 403, "AccessDenied",
                              "You have no right to access this object because of bucket acl.")
        if key_id != self.key_id:
            return self.error(request, 403, "InvalidAccessKeyId",
                              "The OSS Access Key Id you provided does not exist in our records.",
                              OSSAccessKeyId=key_id)
        text = string_to_sign(request.method, md5, ctype, signed_date, oss_headers, resource)
        expected = sign(self.secret, text)
        if not hmac.compare_digest(expected, provided):
            return self.error(request, 403, "SignatureDoesNotMatch",
                              "The request signature we calculated does not match the signature you provided. "
                              "Check your key and signing method.",
                              OSSAccessKeyId=key_id, SignatureProvided=provided, StringToSign=text,
                              StringToSignBytes=" ".join("%02X" % b for b in text.encode("utf-8")))
        return None

    # --- handler ----------------------------------------------------------------
    async def handle(self, request):
        raw_query = request.raw_path.partition("?")[2]
        query_items = urllib.parse.parse_qsl(raw_query, keep_blank_values=True)
        entry = {"method": request.method, "path": request.raw_path, "headers": dict(request.headers)}
        self.requests.append(entry)
        try:
            bucket, key = self.locate(request)
        except UnicodeDecodeError:
            return self.error(request, 400, "InvalidObjectName", "The object name is not valid UTF-8.")
        entry["bucket"], entry["key"] = bucket, key
        body = await request.read()
        if bucket not in self.buckets:
            return self.error(request, 404, "NoSuchBucket", "The specified bucket does not exist.",
                              BucketName=bucket)
        denied = self.check_auth(request, bucket, key, query_items)
        if denied is not None:
            return denied
        if not key:
            return self.error(request, 400, "InvalidObjectName", "The object name is empty.")
        rid = request_id()
        common = {"x-oss-request-id": rid, "Server": "AliyunOSS", "Date": http_date()}
        if request.method == "PUT":
            md5 = request.headers.get("Content-MD5")
            digest = hashlib.md5(body).digest()
            if md5 is not None and md5 != base64.b64encode(digest).decode("ascii"):
                return self.error(request, 400, "InvalidDigest",
                                  "The Content-MD5 you specified is not valid.")
            etag = digest.hex().upper()
            meta = {k.lower(): v for k, v in request.headers.items() if k.lower().startswith("x-oss-meta-")}
            self.store.put_object(bucket, key, body, request.headers.get("Content-Type", ""), etag, meta)
            common["ETag"] = '"%s"' % etag
            common["Content-MD5"] = base64.b64encode(digest).decode("ascii")
            return web.Response(status=200, headers=common)
        if request.method in ("GET", "HEAD"):
            obj = self.store.get_object(bucket, key)
            if obj is None:
                return self.error(request, 404, "NoSuchKey", "The specified key does not exist.", Key=key)
            common["ETag"] = '"%s"' % obj["etag"]
            common["Last-Modified"] = http_date(obj["modified"])
            common.update(obj["meta"])
            ctype = dict(query_items).get("response-content-type") or obj["content_type"] or \
                "application/octet-stream"
            common["Content-Type"] = ctype
            if request.method == "HEAD":
                common["Content-Length"] = str(len(obj["data"]))
                return web.Response(status=200, headers=common)
            return web.Response(status=200, body=obj["data"], headers=common)
        if request.method == "DELETE":
            self.store.delete_object(bucket, key)
            return web.Response(status=204, headers=common)
        return self.error(request, 405, "MethodNotAllowed",
                          "The specified method is not allowed against this resource.")


def register(app, oss):
    async def objects(request):
        return web.json_response({"objects": oss.store.object_list()})

    async def object_data(request):
        bucket = request.query.get("bucket", next(iter(sorted(oss.buckets))))
        obj = oss.store.get_object(bucket, request.query.get("key", ""))
        if obj is None:
            return web.json_response({"error": "no such object"}, status=404)
        return web.Response(body=obj["data"], content_type="application/octet-stream",
                            headers={"X-Sim-Content-Type": obj["content_type"]})

    async def settings(request):
        knobs = await request.json()
        if "publicRead" in knobs:
            oss.public_read = bool(knobs["publicRead"])
        return web.json_response({"publicRead": oss.public_read, "buckets": sorted(oss.buckets)})

    async def requests_log(request):
        return web.json_response({"requests": oss.requests})

    async def presign_link(request):
        knobs = await request.json()
        base = "http://%s" % request.host
        expires = int(knobs.get("expires", clock.now() + 3600))
        link = presign(base, knobs.get("keyId", oss.key_id), knobs.get("secret", oss.secret),
                       knobs.get("bucket", next(iter(sorted(oss.buckets)))), knobs["key"], expires,
                       knobs.get("verb", "GET"))
        return web.json_response({"url": link})

    app.router.add_get("/__sim/oss/objects", objects)
    app.router.add_get("/__sim/oss/object", object_data)
    app.router.add_post("/__sim/oss", settings)
    app.router.add_get("/__sim/oss/requests", requests_log)
    app.router.add_post("/__sim/oss/presign", presign_link)
