"""Object storage compatible with the OSS REST interface (signature version 1).

Buckets are addressed as the real service addresses them, virtual-host
style: the Host header "<bucket>.<endpoint>" names the bucket and the path is
"/<key>". A Host that is an IP address or "localhost" (the endpoint itself)
means path-style addressing, "/<bucket>/<key>", which the real service
refuses with SecondLevelDomainForbidden; the simulator serves it only when
allowed (--allow-path-style). Either way the signed resource is
"/<bucket>/<key>" with the key percent-decoded.

Nothing resolves "<bucket>.localhost" on most machines, so a client reaches a
virtual-host name by using the simulator as its HTTP proxy: the request then
arrives in absolute form and the Host header still names the bucket.

Object names follow the service's rules: 1 to 1023 bytes of UTF-8, not
starting with "/" or "\\".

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
import ipaddress
import os
import time
import urllib.parse
from xml.sax.saxutils import escape

from aiohttp import web

from . import clock, target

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
KEY_LIMIT = 1023  # bytes of UTF-8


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


def presign(endpoint, key_id, secret, bucket, key, expires, verb="GET", virtual=False):
    """A presigned link, path-style "<endpoint>/<bucket>/<key>" or, virtual,
    "<endpoint>/<key>" where the endpoint already names the bucket."""
    sig = sign(secret, string_to_sign(verb, "", "", str(expires), "", "/%s/%s" % (bucket, key)))
    base = endpoint if virtual else "%s/%s" % (endpoint, bucket)
    return "%s/%s?OSSAccessKeyId=%s&Expires=%d&Signature=%s" % (
        base, urllib.parse.quote(key, safe="/"), key_id, expires, urllib.parse.quote(sig, safe=""))


def request_id():
    return os.urandom(12).hex().upper()


def http_date(ts=None):
    return email.utils.formatdate(ts if ts is not None else clock.now(), usegmt=True)


def iso_time(ts):
    return time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime(ts))


class Oss:
    def __init__(self, store, key_id, secret, buckets, public_read=False, allow_path_style=False):
        self.store = store
        self.key_id = key_id
        self.secret = secret
        self.buckets = set(buckets)
        self.public_read = public_read
        self.allow_path_style = allow_path_style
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
    @staticmethod
    def host_name(request):
        """The Host header without port, lower case ("[::1]" without brackets)."""
        host = request.headers.get("Host", "").strip().lower()
        if host.startswith("["):
            return host[1:].partition("]")[0]
        return host.rpartition(":")[0] if host.count(":") == 1 else host

    @staticmethod
    def is_endpoint(host):
        """True for a host that names the service itself rather than a bucket."""
        if host in ("", "localhost") or "." not in host:
            return True
        try:
            ipaddress.ip_address(host)
            return True
        except ValueError:
            return False

    def locate(self, request):
        """(bucket, key, virtual) from the Host header or the path; the key decoded.

        Only the one "/" that separates the key from what precedes it is
        removed: a key that itself starts with "/" keeps it.
        """
        raw = target.raw_path(request)
        raw = raw[1:] if raw.startswith("/") else raw
        host = self.host_name(request)
        if not self.is_endpoint(host):
            bucket = host.partition(".")[0]
            return bucket, urllib.parse.unquote(raw, encoding="utf-8", errors="strict"), True
        bucket, _, key = raw.partition("/")
        return urllib.parse.unquote(bucket), urllib.parse.unquote(key, encoding="utf-8", errors="strict"), False

    def name_error(self, request, key):
        """An InvalidObjectName response for a name the service refuses, else None."""
        if key.startswith("/") or key.startswith("\\"):
            return self.error(request, 400, "InvalidObjectName",
                              "The object name must not start with '/' or '\\'.", Key=key)
        if len(key.encode("utf-8")) > KEY_LIMIT:
            return self.error(request, 400, "InvalidObjectName",
                              "The object name is longer than %d bytes." % KEY_LIMIT,
                              KeyLength=len(key.encode("utf-8")))
        return None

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
        query_items = urllib.parse.parse_qsl(target.raw_query(request), keep_blank_values=True)
        entry = {"method": request.method, "path": target.raw_target(request), "headers": dict(request.headers)}
        self.requests.append(entry)
        try:
            bucket, key, virtual = self.locate(request)
        except UnicodeDecodeError:
            return self.error(request, 400, "InvalidObjectName", "The object name is not valid UTF-8.")
        entry["bucket"], entry["key"], entry["style"] = bucket, key, "virtual" if virtual else "path"
        body = await request.read()
        if not virtual and not self.allow_path_style:
            return self.error(request, 403, "SecondLevelDomainForbidden",
                              "Please use virtual hosted style to access.", BucketName=bucket)
        if bucket not in self.buckets:
            return self.error(request, 404, "NoSuchBucket", "The specified bucket does not exist.",
                              BucketName=bucket)
        refused = self.name_error(request, key)
        if refused is not None:
            return refused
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
        if "allowPathStyle" in knobs:
            oss.allow_path_style = bool(knobs["allowPathStyle"])
        return web.json_response({"publicRead": oss.public_read, "allowPathStyle": oss.allow_path_style,
                                  "buckets": sorted(oss.buckets)})

    async def requests_log(request):
        return web.json_response({"requests": oss.requests})

    async def presign_link(request):
        knobs = await request.json()
        bucket = knobs.get("bucket", next(iter(sorted(oss.buckets))))
        virtual = not oss.allow_path_style
        base = target.base_url(request)
        if virtual:
            # The bucket's own host name beside the simulator's host and port.
            scheme, _, authority = base.partition("://")
            base = "%s://%s.%s" % (scheme, bucket, authority.replace("127.0.0.1", "localhost", 1))
        expires = int(knobs.get("expires", clock.now() + 3600))
        link = presign(base, knobs.get("keyId", oss.key_id), knobs.get("secret", oss.secret), bucket, knobs["key"],
                       expires, knobs.get("verb", "GET"), virtual)
        return web.json_response({"url": link})

    app.router.add_get("/__sim/oss/objects", objects)
    app.router.add_get("/__sim/oss/object", object_data)
    app.router.add_post("/__sim/oss", settings)
    app.router.add_get("/__sim/oss/requests", requests_log)
    app.router.add_post("/__sim/oss/presign", presign_link)
