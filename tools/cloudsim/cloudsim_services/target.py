"""The request target as the client wrote it.

A client that talks to the simulator through an HTTP proxy (the simulator
itself, in tests that need host names nothing resolves) sends the target in
absolute form, "PUT http://bucket.localhost:1234/key HTTP/1.1"; every server
must accept that form. The services read the origin form, "/key", from here.
"""

import urllib.parse


def raw_target(request):
    """Path and query as sent, still percent-encoded, always starting with "/"."""
    raw = request.raw_path
    if raw.startswith("/"):
        return raw
    parts = urllib.parse.urlsplit(raw)
    return (parts.path or "/") + ("?" + parts.query if parts.query else "")


def raw_path(request):
    return raw_target(request).split("?", 1)[0]


def raw_query(request):
    return raw_target(request).partition("?")[2]


def base_url(request, scheme="http"):
    """The simulator's own base URL as the client reached it ("https" on a TLS listener)."""
    secure = request.scheme == "https"
    return "%s://%s" % ((scheme + "s") if secure else scheme, request.host)
