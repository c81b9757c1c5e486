"""Self-tests of the cloud simulator: each service through its wire protocol."""

import base64
import email.utils
import hashlib
import hmac
import http.client
import json
import os
import re
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, ROOT)

from cloudsim_services import oss  # noqa: E402

KEY_ID = "LTAI5tSimPelmarDeskTest1"
SECRET = "SimulatorTestSecretPelmarDesk0"
BUCKET = "pelmardesk-win"


def http_request(port, method, path, body=None, headers=None, timeout=10, tls_context=None):
    """(status, headers, body) of one request to 127.0.0.1:port; https with a TLS context."""
    if tls_context is not None:
        conn = http.client.HTTPSConnection("127.0.0.1", port, timeout=timeout, context=tls_context)
    else:
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        if isinstance(body, str):
            body = body.encode("utf-8")
        conn.request(method, path, body=body, headers=headers or {})
        resp = conn.getresponse()
        return resp.status, dict(resp.getheaders()), resp.read()
    finally:
        conn.close()


class Sim:
    """The simulator as a subprocess on a free port."""

    def __init__(self, *extra, tls_context=None):
        self.tls_context = tls_context
        self.proc = subprocess.Popen([sys.executable, os.path.join(ROOT, "cloudsim.py"), "--port", "0", "--quiet",
                                      *extra], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.proc.stdout.readline()
        m = re.fullmatch(r"cloudsim listening on 127\.0\.0\.1:(\d+)\n", line)
        if not m:
            self.stop()
            raise RuntimeError("unexpected first line %r" % line)
        self.port = int(m.group(1))

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()

    def request(self, method, path, body=None, headers=None, timeout=10):
        return http_request(self.port, method, path, body, headers, timeout, self.tls_context)

    def form(self, op, **params):
        status, _, body = self.request("POST", "/api/" + op, urllib.parse.urlencode(params),
                                       {"Content-Type": "application/x-www-form-urlencoded"})
        return json.loads(body)

    def control(self, path, knobs=None, method="POST"):
        status, _, body = self.request(method, path, json.dumps(knobs) if knobs is not None else None,
                                       {"Content-Type": "application/json"})
        return json.loads(body) if body else None

    def get_json(self, path):
        return json.loads(self.request("GET", path)[2])


class SimTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = Sim()

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()

    def setUp(self):
        self.sim.control("/__sim/reset")


class StartupTest(unittest.TestCase):
    def test_given_port_is_used_and_announced(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        sim = Sim("--port", str(port))
        try:
            self.assertEqual(sim.port, port)
        finally:
            sim.stop()

    def test_stops_when_the_parent_closes_stdin(self):
        proc = subprocess.Popen([sys.executable, os.path.join(ROOT, "cloudsim.py"), "--port", "0", "--quiet",
                                 "--exit-on-stdin-eof"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        try:
            self.assertTrue(proc.stdout.readline().startswith("cloudsim listening on 127.0.0.1:"))
            self.assertIsNone(proc.poll())
            proc.stdin.close()
            self.assertEqual(proc.wait(5), 0)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stdout.close()

    def test_db_file_keeps_accounts_across_restarts(self):
        import tempfile
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "sim.sqlite")
            sim = Sim("--db", path)
            try:
                sim.control("/__sim/users", {"phone": "13812345678", "password": "pw"})
            finally:
                sim.stop()
            sim = Sim("--db", path)
            try:
                self.assertEqual(sim.form("recordLogin.json", password="pw", name="13812345678")["rc"], "0")
            finally:
                sim.stop()


class VendorTest(SimTestCase):
    PHONE = "13812345678"
    MAIL = "someone@mail.example.com"

    def code(self, account):
        return self.sim.get_json("/__sim/codes?account=" + urllib.parse.quote(account))["latest"]

    def register_phone(self, password="secret1"):
        self.assertEqual(self.sim.form("getLoginVerifyCode.json", phone=self.PHONE, country="86")["rc"], "0")
        reply = self.sim.form("registerAndModifyPwd", phone=self.PHONE, code=self.code(self.PHONE),
                              password=password, mark="")
        self.assertEqual(reply["rc"], "0", reply)
        return reply["data"]

    def test_phone_registration_login_and_reset(self):
        user = self.register_phone()
        self.assertEqual(set(user), {"id", "name", "phone", "address"})
        self.assertGreater(user["id"], 0)
        login = self.sim.form("recordLogin.json", password="secret1", name=self.PHONE)
        self.assertEqual((login["rc"], login["data"]["id"]), ("0", user["id"]))
        # reset by phone: code requested with mark=update, then updatePwd
        self.assertEqual(self.sim.form("getLoginVerifyCode.json", mark="update", phone=self.PHONE,
                                       country="86")["rc"], "0")
        reset = self.sim.form("registerAndModifyPwd", phone=self.PHONE, code=self.code(self.PHONE),
                              password="secret2", mark="updatePwd")
        self.assertEqual(reset["rc"], "0", reset)
        self.assertEqual(self.sim.form("recordLogin.json", password="secret1", name=self.PHONE)["rc"], "3")
        self.assertEqual(self.sim.form("recordLogin.json", password="secret2", name=self.PHONE)["rc"], "0")

    def test_mail_registration_and_forgotten_password(self):
        self.assertEqual(self.sim.form("mailVerifyCode", account=self.MAIL)["rc"], "0")
        reg = self.sim.form("registerAndModifyPwd", account=self.MAIL, code=self.code(self.MAIL), password="a",
                            mark="")
        self.assertEqual((reg["rc"], reg["data"]["address"]), ("0", self.MAIL))
        self.assertEqual(self.sim.form("mailVerifyCode", account=self.MAIL)["rc"], "0")
        self.assertEqual(self.sim.form("mailForgetPwd", account=self.MAIL, code=self.code(self.MAIL),
                                       password="b")["rc"], "0")
        self.assertEqual(self.sim.form("recordLogin.json", password="b", name=self.MAIL)["rc"], "0")

    def test_code_login_spends_the_code(self):
        self.register_phone()
        self.sim.form("getLoginVerifyCode.json", mark="update", phone=self.PHONE, country="86")
        code = self.code(self.PHONE)
        self.assertEqual(self.sim.form("recordLogin.json", code=code, name=self.PHONE)["rc"], "0")
        self.assertEqual(self.sim.form("recordLogin.json", code=code, name=self.PHONE)["rc"], "2")

    def test_refusals_carry_their_codes(self):
        self.register_phone()
        cases = [
            ("registering code for a known phone", "getLoginVerifyCode.json",
             dict(phone=self.PHONE, country="86"), "1"),
            ("login code for an unknown phone", "getLoginVerifyCode.json",
             dict(mark="update", phone="13900000000", country="86"), "1"),
            ("code for a malformed phone", "getLoginVerifyCode.json", dict(phone="12012345678", country="86"), "2"),
            ("code for a malformed address", "mailVerifyCode", dict(account="not-an-address"), "2"),
            ("login of an unknown account", "recordLogin.json", dict(password="x", name="13900000000"), "1"),
            ("login with a wrong code", "recordLogin.json", dict(code="000000", name=self.PHONE), "2"),
            ("login with a wrong password", "recordLogin.json", dict(password="nope", name=self.PHONE), "3"),
            ("login without password and code", "recordLogin.json", dict(name=self.PHONE), "9"),
            ("registration of a known phone", "registerAndModifyPwd",
             dict(phone=self.PHONE, code="1", password="p", mark=""), "1"),
            ("reset of an unknown phone", "registerAndModifyPwd",
             dict(phone="13900000000", code="1", password="p", mark="updatePwd"), "1"),
            ("registration with a wrong code", "registerAndModifyPwd",
             dict(phone="13900000000", code="1", password="p", mark=""), "2"),
            ("registration with an empty password", "registerAndModifyPwd",
             dict(phone="13900000000", code="1", password="", mark=""), "4"),
            ("unknown mark", "registerAndModifyPwd", dict(phone=self.PHONE, code="1", password="p", mark="x"), "5"),
            ("forgotten password of an unknown address", "mailForgetPwd",
             dict(account=self.MAIL, code="1", password="p"), "1"),
            ("records of an unknown user", "getRecords.json", dict(userid="999"), "1"),
            ("records without a user id", "getRecords.json", dict(), "9"),
            ("delete of unknown records", "deleteRecord", dict(id="41|42"), "1"),
            ("delete with a malformed id list", "deleteRecord", dict(id="4||2"), "9"),
        ]
        for name, op, params, rc in cases:
            with self.subTest(name):
                reply = self.sim.form(op, **params)
                self.assertEqual(reply["rc"], rc, reply)
                self.assertEqual(set(reply), {"status", "msg", "rc", "data"})
                self.assertTrue(reply["msg"])

    def test_expired_code_is_refused(self):
        self.sim.control("/__sim/vendor", {"codeTtl": 0.2})
        self.sim.form("getLoginVerifyCode.json", phone=self.PHONE, country="86")
        code = self.code(self.PHONE)
        time.sleep(0.4)
        reply = self.sim.form("registerAndModifyPwd", phone=self.PHONE, code=code, password="p", mark="")
        self.assertEqual(reply["rc"], "2")

    def test_json_body_on_a_form_operation_counts_as_missing_parameters(self):
        status, _, body = self.sim.request("POST", "/api/recordLogin.json",
                                           json.dumps({"name": self.PHONE, "password": "x"}),
                                           {"Content-Type": "application/json;charset=utf-8"})
        self.assertEqual(json.loads(body)["rc"], "9")

    def save(self, record):
        status, _, body = self.sim.request("POST", "/api/editiorSaveRecord", json.dumps(record),
                                           {"Content-Type": "application/json;charset=utf-8"})
        return json.loads(body)

    def test_raw_records_keep_their_members(self):
        uid = self.sim.control("/__sim/users", {"phone": self.PHONE, "password": "p"})["id"]
        hostile = {"raw": True, "userid": uid, "filepath": ["/etc/passwd"], "attr1": {"href": "file:///"},
                   "createTime": "yesterday", "extra": None}
        stored = self.sim.control("/__sim/records", hostile)
        listing = self.sim.form("getRecords.json", userid=str(uid))["data"]
        self.assertEqual(len(listing), 1)
        self.assertEqual(listing[0]["id"], stored["id"])
        for key in ("filepath", "attr1", "createTime", "extra"):
            self.assertEqual(listing[0][key], hostile[key], key)
        self.assertNotIn("raw", listing[0])
        self.assertNotIn("filename", listing[0])

    def test_records_save_list_share_delete(self):
        user = self.register_phone()
        uid = str(user["id"])
        first = self.save({"userid": uid, "createTime": "1700000000000", "duration": "65", "recordTitle": "一",
                           "content": "今天天气很好", "attr1": "http://x/pelmardesk-win/a.wav"})
        self.assertEqual(first["rc"], "0", first)
        rec = first["data"]
        self.assertEqual((rec["userid"], rec["createTime"], rec["duration"]), (user["id"], 1700000000000, "65"))
        second = self.save({"userid": uid, "createTime": "0", "recordTitle": "二"})["data"]
        self.assertGreater(second["createTime"], 1700000000000)
        # update keeps the id and the creation time
        upd = self.save({"id": str(rec["id"]), "userid": uid, "createTime": "0", "attr1": "renewed"})
        self.assertEqual((upd["data"]["id"], upd["data"]["createTime"], upd["data"]["attr1"]),
                         (rec["id"], 1700000000000, "renewed"))
        listing = self.sim.form("getRecords.json", userid=uid)
        self.assertEqual([r["id"] for r in listing["data"]], [rec["id"], second["id"]])
        # share code and page
        share = json.loads(self.sim.request("GET", "/api/generateRecordShareKey?id=%d" % rec["id"])[2])
        self.assertEqual(share["rc"], "0")
        self.assertIsInstance(share["data"], str)
        status, _, page = self.sim.request("GET", "/record-share/index.html?code=" + share["data"])
        self.assertEqual(status, 200)
        self.assertIn("今天天气很好", page.decode("utf-8"))
        self.assertEqual(self.sim.request("GET", "/record-share/index.html?code=bogus")[0], 404)
        # share id in a POST body instead of a GET query is refused
        self.assertEqual(self.sim.form("generateRecordShareKey", id=str(rec["id"]))["rc"], "405")
        self.assertEqual(self.sim.form("noSuchOperation")["rc"], "404")
        # delete both with the bar-joined list
        self.assertEqual(self.sim.form("deleteRecord", id="%d|%d" % (rec["id"], second["id"]))["rc"], "0")
        self.assertEqual(self.sim.form("getRecords.json", userid=uid)["data"], [])

    def test_save_refusals(self):
        user = self.register_phone()
        other = self.sim.control("/__sim/users", {"phone": "13900000000", "password": "x"})
        rec = self.save({"userid": str(user["id"])})["data"]
        cases = [
            ("unknown user", {"userid": "999"}, "1"),
            ("no user", {"recordTitle": "x"}, "1"),
            ("unknown record id", {"id": "999", "userid": str(user["id"])}, "6"),
            ("record of another user", {"id": str(rec["id"]), "userid": str(other["id"])}, "7"),
            ("malformed number", {"userid": "abc"}, "9"),
        ]
        for name, record, rc in cases:
            with self.subTest(name):
                self.assertEqual(self.save(record)["rc"], rc)

    def test_request_log_shows_what_the_client_sent(self):
        self.sim.form("recordLogin.json", code="123", name="x")
        log = self.sim.get_json("/__sim/requests?service=vendor")["requests"]
        self.assertEqual(log[-1]["path"], "/api/recordLogin.json")
        self.assertEqual(log[-1]["body"], "code=123&name=x")
        self.assertEqual(log[-1]["contentType"], "application/x-www-form-urlencoded")


class UpdateTest(SimTestCase):
    def check(self, version, body=None):
        body = body or {"action": "checkVersion", "appid": "Fnujp-Fkqooq-Azucsc", "appVersion": version,
                        "OS": "Windows"}
        return json.loads(self.sim.request("POST", "/getUpdateInfo", json.dumps(body),
                                           {"Content-Type": "application/json;charset=utf-8"})[2])

    def test_offer_only_for_older_versions(self):
        self.assertEqual(self.check("2.0.1.4")["code"], 100)
        self.sim.control("/__sim/update", {"offer": {"version": "2.0.10", "title": "T", "contents": "新功能",
                                                     "is_mandatory": True}})
        for version, code in [("2.0.1.4", 101), ("2.0.9", 101), ("2.0.10", 100), ("2.1", 100)]:
            with self.subTest(version):
                self.assertEqual(self.check(version)["code"], code)
        offer = self.check("1.0")
        self.assertEqual((offer["version"], offer["title"], offer["contents"], offer["is_mandatory"]),
                         ("2.0.10", "T", "新功能", True))
        self.assertTrue(offer["url"].endswith("/download/PelmarDesk-2.0.10.exe"))
        self.assertEqual(self.check("1.0", {"action": "x", "appid": "Fnujp-Fkqooq-Azucsc"})["code"], 400)

    def test_offers_per_platform(self):
        linux = {"action": "checkVersion", "appid": "Fnujp-Fkqooq-Azucsc", "appVersion": "1.0", "OS": "Linux",
                 "package": "deb", "arch": "arm64"}
        self.sim.control("/__sim/update", {"offer": {"version": "2.0"},
                                           "offers": {"Linux": {"version": "3.0", "is_mandatory": True},
                                                      "Darwin": None}})
        offer = self.check("1.0", linux)
        self.assertEqual((offer["code"], offer["version"], offer["is_mandatory"]), (101, "3.0", True))
        self.assertTrue(offer["url"].endswith("/download/pelmardesk_3.0_arm64.deb"), offer["url"])
        self.assertNotIn("size", offer)
        windows = self.check("1.0")
        self.assertEqual(windows["version"], "2.0")
        self.assertTrue(windows["url"].endswith("/download/PelmarDesk-2.0.exe"))
        self.assertEqual(self.check("1.0", dict(linux, OS="Darwin"))["code"], 100)
        self.assertEqual(self.check("3.0", dict(linux, appVersion="3.0"))["code"], 100)
        # a Linux request without package or machine gets the usual .deb
        bare = {k: v for k, v in linux.items() if k not in ("package", "arch")}
        self.assertTrue(self.check("1.0", bare)["url"].endswith("/download/pelmardesk_3.0_amd64.deb"))
        status = self.sim.request("POST", "/__sim/update", json.dumps({"offers": {"Linux": {"title": "x"}}}),
                                  {"Content-Type": "application/json"})[0]
        self.assertEqual(status, 400)

    def test_forced_offer_and_its_size(self):
        linux = {"action": "checkVersion", "appid": "Fnujp-Fkqooq-Azucsc", "appVersion": "9.0", "OS": "Linux"}
        self.sim.control("/__sim/update", {"installer": {"size": 1234},
                                           "offers": {"Linux": {"version": "../x 1", "force": True,
                                                                "size": "installer"}}})
        offer = self.check("9.0", linux)
        self.assertEqual((offer["code"], offer["version"], offer["size"]), (101, "../x 1", 1234))
        self.assertTrue(offer["url"].endswith("/download/pelmardesk_..%2Fx%201_amd64.deb"), offer["url"])
        self.sim.control("/__sim/update", {"offers": {"Linux": {"version": "9.1", "size": 10}}})
        self.assertEqual(self.check("9.0", linux)["size"], 10)

    def test_installer_with_and_without_length(self):
        self.sim.control("/__sim/update", {"installer": {"size": 100000}})
        status, headers, body = self.sim.request("GET", "/download/PelmarDesk-2.exe")
        self.assertEqual((status, headers.get("Content-Length"), len(body)), (200, "100000", 100000))
        self.sim.control("/__sim/update", {"installer": {"chunked": True}})
        status, headers, body2 = self.sim.request("GET", "/download/PelmarDesk-2.exe")
        self.assertNotIn("Content-Length", headers)
        self.assertEqual(headers.get("Transfer-Encoding"), "chunked")
        self.assertEqual(body2, body)

    def test_truncated_installer(self):
        self.sim.control("/__sim/faults", {"target": "download", "kind": "truncate"})
        for chunked in (False, True):
            with self.subTest(chunked=chunked):
                self.sim.control("/__sim/update", {"installer": {"size": 100000, "chunked": chunked}})
                with self.assertRaises(http.client.IncompleteRead) as ctx:
                    self.sim.request("GET", "/download/PelmarDesk-2.exe")
                self.assertEqual(len(ctx.exception.partial), 50000)


def oss_date(offset=0):
    return email.utils.formatdate(time.time() + offset, usegmt=True)


def oss_request(sim, method, target, body=None, headers=None, path_style=False, bucket=BUCKET):
    """A storage request for target (the encoded key and query), addressed as the real service wants it:
    Host "<bucket>.localhost:<port>" and the path "/<target>"; or path-style "/<bucket>/<target>"."""
    headers = dict(headers or {})
    if path_style:
        return sim.request(method, "/%s/%s" % (bucket, target), body, headers)
    headers["Host"] = "%s.localhost:%d" % (bucket, sim.port)
    return sim.request(method, "/" + target, body, headers)


def oss_put(sim, key, data, secret=SECRET, date=None, ctype="audio/wav", extra=None, key_id=KEY_ID,
            path_style=False):
    """A PUT signed in the header form, the key percent-encoded in the path and signed decoded."""
    date = date or oss_date()
    md5 = base64.b64encode(hashlib.md5(data).digest()).decode()
    hdrs = {"Date": date, "Content-Type": ctype, "Content-MD5": md5, **(extra or {})}
    text = oss.string_to_sign("PUT", md5, ctype, date, oss.canonical_headers(hdrs), "/%s/%s" % (BUCKET, key))
    hdrs["Authorization"] = "OSS %s:%s" % (key_id, oss.sign(secret, text))
    return oss_request(sim, "PUT", urllib.parse.quote(key), data, hdrs, path_style)


def oss_signed_get(sim, key, expires, path_style=False):
    link = oss.presign("", KEY_ID, SECRET, BUCKET, key, expires, virtual=True)
    return oss_request(sim, "GET", link[1:], path_style=path_style)


def error_code(body):
    return re.search(r"<Code>(\w+)</Code>", body.decode()).group(1)


class OssTest(SimTestCase):
    def test_signature_of_the_published_example(self):
        headers = {"X-OSS-Magic": "abracadabra", "X-OSS-Meta-Author": "foo@bar.com", "Host": "x"}
        text = oss.string_to_sign("PUT", "ODBGOERFMDMzQTczRUY3NUE3NzA5QzdFNUYzMDQxNEM=", "text/html",
                                  "Thu, 17 Nov 2005 18:49:58 GMT", oss.canonical_headers(headers),
                                  oss.canonical_resource("oss-example", "nelson", []))
        self.assertEqual(oss.sign("OtxrzxIsfpFjA7SwPzILwy8Bw21TLhquhboDYROV", text), "26NBxoKdsyly4EDv6inkoDft/yA=")

    def put(self, key, data, **kw):
        return oss_put(self.sim, key, data, **kw)

    def signed_get(self, key, expires):
        return oss_signed_get(self.sim, key, expires)

    def error_code(self, body):
        return error_code(body)

    def test_put_and_signed_get_with_blank_and_non_ascii_key(self):
        key = "records/1/录音 2024-01-01.wav"
        status, headers, _ = self.put(key, b"RIFF....", extra={"x-oss-meta-user": "1"})
        self.assertEqual(status, 200)
        self.assertEqual(headers["ETag"], '"%s"' % hashlib.md5(b"RIFF....").hexdigest().upper())
        status, headers, body = self.signed_get(key, int(time.time()) + 60)
        self.assertEqual((status, body, headers["Content-Type"]), (200, b"RIFF....", "audio/wav"))
        self.assertEqual(self.sim.request("GET", "/__sim/oss/object?key=" + urllib.parse.quote(key))[2], b"RIFF....")

    def test_refusals(self):
        self.put("k.wav", b"1")
        cases = [
            ("wrong secret", lambda: self.put("a.wav", b"x", secret="wrong"), 403, "SignatureDoesNotMatch"),
            ("unknown key id", lambda: self.put("a.wav", b"x", key_id="NOPE"), 403, "InvalidAccessKeyId"),
            ("date 16 minutes ahead", lambda: self.put("a.wav", b"x", date=oss_date(16 * 60)), 403,
             "RequestTimeTooSkewed"),
            ("date 16 minutes behind", lambda: self.put("a.wav", b"x", date=oss_date(-16 * 60)), 403,
             "RequestTimeTooSkewed"),
            ("expired link", lambda: self.signed_get("k.wav", int(time.time()) - 1), 403, "AccessDenied"),
            ("missing key", lambda: self.signed_get("none.wav", int(time.time()) + 60), 404, "NoSuchKey"),
            ("unsigned get of a private bucket", lambda: oss_request(self.sim, "GET", "k.wav"), 403,
             "AccessDenied"),
            ("unknown bucket", lambda: oss_request(self.sim, "GET", "k.wav", bucket="other"), 404, "NoSuchBucket"),
            ("path-style addressing", lambda: oss_request(self.sim, "GET", "k.wav", path_style=True), 403,
             "SecondLevelDomainForbidden"),
            ("path-style put", lambda: self.put("b.wav", b"x", path_style=True), 403, "SecondLevelDomainForbidden"),
            ("name starting with a slash", lambda: self.put("/a.wav", b"x"), 400, "InvalidObjectName"),
            ("name starting with a backslash", lambda: self.put("\\a.wav", b"x"), 400, "InvalidObjectName"),
            ("name of 1024 bytes", lambda: self.put("k" * 1024, b"x"), 400, "InvalidObjectName"),
            ("name of 1026 bytes in 342 characters", lambda: self.put("录" * 342, b"x"), 400,
             "InvalidObjectName"),
            ("signed get of a name starting with a slash",
             lambda: self.signed_get("/k.wav", int(time.time()) + 60), 400, "InvalidObjectName"),
        ]
        for name, call, status, code in cases:
            with self.subTest(name):
                got_status, headers, body = call()
                self.assertEqual((got_status, self.error_code(body)), (status, code))
                self.assertEqual(headers["Content-Type"], "application/xml")
                self.assertIn("x-oss-request-id", {k.lower() for k in headers})

    def test_date_within_fourteen_minutes_is_accepted(self):
        self.assertEqual(self.put("a.wav", b"x", date=oss_date(14 * 60))[0], 200)

    def test_expired_link_is_reported_before_a_bad_signature(self):
        status, _, body = oss_request(self.sim, "GET", "k.wav?OSSAccessKeyId=%s&Expires=1&Signature=bad" % KEY_ID)
        self.assertEqual((status, self.error_code(body)), (403, "AccessDenied"))
        self.assertIn(b"Request has expired", body)

    def test_tampered_expiry_breaks_the_signature(self):
        self.put("k.wav", b"1")
        link = oss.presign("", KEY_ID, SECRET, BUCKET, "k.wav", int(time.time()) + 60, virtual=True)
        link = re.sub(r"Expires=(\d+)", lambda m: "Expires=%d" % (int(m.group(1)) + 1000), link)
        status, _, body = oss_request(self.sim, "GET", link[1:])
        self.assertEqual((status, self.error_code(body)), (403, "SignatureDoesNotMatch"))

    def test_wrong_content_md5(self):
        date = oss_date()
        md5 = base64.b64encode(hashlib.md5(b"other").digest()).decode()
        text = oss.string_to_sign("PUT", md5, "", date, "", "/%s/a" % BUCKET)
        status, _, body = oss_request(self.sim, "PUT", "a", b"data", {
            "Date": date, "Content-MD5": md5, "Content-Type": "",
            "Authorization": "OSS %s:%s" % (KEY_ID, oss.sign(SECRET, text))})
        self.assertEqual((status, self.error_code(body)), (400, "InvalidDigest"))

    def test_public_read_allows_unsigned_get(self):
        self.put("p.wav", b"pub")
        self.sim.control("/__sim/oss", {"publicRead": True})
        self.assertEqual(oss_request(self.sim, "GET", "p.wav")[2], b"pub")

    def test_names_at_the_limits_are_stored(self):
        for name, key in [("1023 bytes", "k" * 1023), ("1023 bytes in 341 characters", "录" * 341),
                          ("slash and backslash inside", "a/\\b//c"), ("one character", "x")]:
            with self.subTest(name):
                self.assertEqual(self.put(key, b"x")[0], 200)
                self.assertEqual(self.signed_get(key, int(time.time()) + 60)[2], b"x")

    def test_virtual_host_behind_a_proxy(self):
        """A client that reaches <bucket>.localhost through the simulator as its proxy: absolute-form target."""
        self.put("p.wav", b"proxied")
        link = oss.presign("http://%s.localhost:%d" % (BUCKET, self.sim.port), KEY_ID, SECRET, BUCKET, "p.wav",
                           int(time.time()) + 60, virtual=True)
        status, _, body = self.sim.request("GET", link, headers={"Host": "%s.localhost:%d" % (BUCKET, self.sim.port)})
        self.assertEqual((status, body), (200, b"proxied"))
        self.assertEqual(self.sim.get_json("/__sim/oss/requests")["requests"][-1]["style"], "virtual")


class OssPathStyleTest(unittest.TestCase):
    """Path-style addressing, refused by the real service, is served when the simulator allows it."""

    def test_flag_allows_path_style(self):
        sim = Sim("--allow-path-style")
        try:
            self.assertEqual(oss_put(sim, "a b.wav", b"1", path_style=True)[0], 200)
            self.assertEqual(oss_signed_get(sim, "a b.wav", int(time.time()) + 60, path_style=True)[2], b"1")
            self.assertEqual(oss_signed_get(sim, "a b.wav", int(time.time()) + 60)[2], b"1")  # virtual still works
            status, _, body = oss_put(sim, "/a.wav", b"1", path_style=True)
            self.assertEqual((status, error_code(body)), (400, "InvalidObjectName"))
        finally:
            sim.stop()

    def test_knob_allows_path_style_until_reset(self):
        sim = Sim()
        try:
            self.assertEqual(oss_put(sim, "a.wav", b"1", path_style=True)[0], 403)
            sim.control("/__sim/oss", {"allowPathStyle": True})
            self.assertEqual(oss_put(sim, "a.wav", b"1", path_style=True)[0], 200)
            sim.control("/__sim/reset")
            self.assertEqual(oss_put(sim, "a.wav", b"1", path_style=True)[0], 403)
        finally:
            sim.stop()


class ClockTest(SimTestCase):
    """A moved simulator clock makes every time check refuse the client's honest time."""

    def test_skewed_clock_refuses_all_time_checks(self):
        oss_put(self.sim, "k.wav", b"1")
        expires = int(time.time()) + 600
        self.sim.control("/__sim/clock", {"offsetSeconds": 16 * 60})
        status, _, body = oss_put(self.sim, "a.wav", b"x")
        self.assertEqual((status, error_code(body)), (403, "RequestTimeTooSkewed"))
        status, _, body = oss_signed_get(self.sim, "k.wav", expires)
        self.assertIn(b"Request has expired", body)
        messages, _ = run_asr(asr_url(self.sim.port), [], end=False)
        self.assertEqual(messages[0]["code"], "10105")
        status, _, _ = self.sim.request("POST", its_url(self.sim.port), its_body("x"),
                                        {"Content-Type": "application/json;charset=utf-8"})
        self.assertEqual(status, 403)
        self.sim.control("/__sim/clock", {"offsetSeconds": 0})
        self.assertEqual(oss_signed_get(self.sim, "k.wav", expires)[0], 200)


class FaultTest(SimTestCase):
    def login(self, timeout=10):
        return self.sim.request("POST", "/api/recordLogin.json", "password=x&name=y",
                                {"Content-Type": "application/x-www-form-urlencoded"}, timeout=timeout)

    def test_kinds(self):
        cases = [
            ("status", {"kind": "status", "status": 503}, lambda r: self.assertEqual(r[0], 503)),
            ("notjson", {"kind": "notjson"}, lambda r: self.assertRaises(ValueError, json.loads, r[2])),
            ("garbage", {"kind": "garbage"}, lambda r: self.assertEqual(len(r[2]), 10 * 1024 * 1024)),
        ]
        for name, knobs, check in cases:
            with self.subTest(name):
                self.sim.control("/__sim/faults", {"target": "vendor", **knobs})
                check(self.login())
                self.sim.control("/__sim/faults", method="DELETE")
                self.assertEqual(json.loads(self.login()[2])["rc"], "1")

    def test_drop_and_truncate_break_the_exchange(self):
        for kind, errors in [("drop", (http.client.RemoteDisconnected, ConnectionError)),
                             ("truncate", (http.client.IncompleteRead,))]:
            with self.subTest(kind):
                self.sim.control("/__sim/faults", {"target": "/api/recordLogin", "kind": kind})
                with self.assertRaises(errors):
                    self.login()
                self.sim.control("/__sim/faults", method="DELETE")

    def test_dropanswer_serves_the_request_but_loses_the_answer(self):
        user = self.sim.control("/__sim/users", {"phone": "13912345678", "password": "pw"})
        self.sim.control("/__sim/faults", {"target": "/api/editiorSaveRecord", "kind": "dropanswer", "count": 1})
        body = json.dumps({"userid": str(user["id"]), "filename": "a.wav", "filepath": "/2024-01/a.wav"})
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
            self.sim.request("POST", "/api/editiorSaveRecord", body, {"Content-Type": "application/json"})
        records = self.sim.get_json("/__sim/records")["records"]
        self.assertEqual([r["filename"] for r in records], ["a.wav"])
        status, _, answer = self.sim.request("POST", "/api/editiorSaveRecord", body,
                                             {"Content-Type": "application/json"})
        self.assertEqual((status, json.loads(answer)["rc"]), (200, "0"))

    def test_hang_and_delay(self):
        self.sim.control("/__sim/faults", {"target": "vendor", "kind": "hang", "count": 1})
        with self.assertRaises(socket.timeout):
            self.login(timeout=0.5)
        self.sim.control("/__sim/faults", {"target": "vendor", "kind": "delay", "delayMs": 400, "count": 1})
        start = time.monotonic()
        self.assertEqual(self.login()[0], 200)
        self.assertGreaterEqual(time.monotonic() - start, 0.4)
        self.assertLess(time.monotonic() - start, 5)

    def test_count_and_targets(self):
        self.sim.control("/__sim/faults", {"target": "oss", "kind": "status", "count": 2})
        self.assertEqual([oss_request(self.sim, "GET", "x")[0] for _ in range(3)], [500, 500, 403])
        self.assertEqual(self.login()[0], 200)  # other services untouched
        self.assertEqual(self.sim.control("/__sim/faults", {"kind": "nope", "target": "oss"}).get("error") is None,
                         False)


ASR_APPID = "c10d51b0"
ASR_KEY = "5e1f7e57a5e1a5e10000cafec10d51b0"
ITS_APPID = "c10d51b1"
ITS_KEY = "c10d51b17a5e7a5e0000111122223333"
ITS_SECRET = "5ec7e7c10d51b1005ec7e7c10d51b100"


def asr_param(scene="main", **over):
    param = {"scene": scene, "auth_id": "0" * 20 + "a1b2c3d4e5f6", "data_type": "audio",
             "interact_mode": "continuous", "close_delay": "50", "result_level": "complete", "aue": "raw",
             "dwa": "wpgs", "ptt": "1", "sample_rate": "16000", "vad_bos": "1000"}
    param.update(over)
    return base64.b64encode(json.dumps(param, separators=(",", ":"), sort_keys=True).encode()).decode()


def asr_url(port, scene="main", appid=ASR_APPID, key=ASR_KEY, curtime=None, param=None):
    """The signed URL exactly as the application writes it (Base64 unescaped)."""
    param = param or asr_param(scene)
    curtime = str(int(time.time()) if curtime is None else curtime)
    checksum = hashlib.sha256((key + curtime + param).encode()).hexdigest()
    return "ws://127.0.0.1:%d/v1/aiui?appid=%s&checksum=%s&curtime=%s&param=%s&signtype=sha256" % (
        port, appid, checksum, curtime, param)


def run_asr(url, frames, end=True, wait=5.0, tls_context=None):
    """Stream frames, then the end marker; return the text messages and whether the server closed."""
    import asyncio
    import aiohttp
    import yarl

    async def go():
        messages = []
        async with aiohttp.ClientSession() as session:
            async with session.ws_connect(yarl.URL(url, encoded=True), ssl=tls_context) as ws:
                for frame in frames:
                    await ws.send_bytes(frame)
                if end:
                    await ws.send_bytes(b"--end--")
                closed = False
                try:
                    while True:
                        msg = await asyncio.wait_for(ws.receive(), wait)
                        if msg.type == aiohttp.WSMsgType.TEXT:
                            messages.append(json.loads(msg.data))
                        else:
                            closed = msg.type in (aiohttp.WSMsgType.CLOSE, aiohttp.WSMsgType.CLOSED,
                                                  aiohttp.WSMsgType.CLOSING)
                            break
                except asyncio.TimeoutError:
                    pass
                return messages, closed

    return asyncio.run(go())


def chunk_of(message):
    return "".join(cw["w"] for group in message["data"]["text"]["ws"] for cw in group["cw"])


class AsrTest(SimTestCase):
    FRAME = b"\x00\x01" * 640  # 40 ms of 16 kHz mono 16-bit audio

    def results(self, messages):
        return [m for m in messages if m["action"] == "result"]

    def test_chinese_scene_progressive_results(self):
        messages, closed = run_asr(asr_url(self.sim.port), [self.FRAME] * 12)
        self.assertTrue(closed)
        self.assertEqual((messages[0]["action"], messages[0]["code"]), ("started", "0"))
        results = self.results(messages)
        self.assertEqual([(m["data"]["text"]["pgs"], chunk_of(m)) for m in results], [
            ("rpl", "今天"), ("rpl", "今天天气"), ("rpl", "今天天气很好。"), ("apd", "我们"),
            ("rpl", "我们开始上课。"), ("apd", "谢谢大家。")])
        self.assertTrue(all(m["code"] == "0" for m in results))
        self.assertTrue(results[-1]["data"]["is_last"])
        session = self.sim.get_json("/__sim/asr/sessions")["sessions"][-1]
        self.assertEqual((session["scene"], session["frames"], session["bytes"], session["endMarker"],
                          session["closedBy"]), ("main", 12, 12 * len(self.FRAME), True, "end"))

    def test_results_follow_the_streamed_audio(self):
        # 6400 bytes per result: five frames of 1280 bytes give one result before the end marker
        messages, closed = run_asr(asr_url(self.sim.port), [self.FRAME] * 5, end=False, wait=0.5)
        self.assertFalse(closed)
        self.assertEqual([chunk_of(m) for m in self.results(messages)], ["今天"])

    def test_unescaped_plus_in_the_param(self):
        param = asr_param(vad_bos=">>>?")
        self.assertIn("+", param)
        messages, _ = run_asr(asr_url(self.sim.port, param=param), [], end=True)
        self.assertEqual(messages[0]["action"], "started")

    def test_english_scene_sentences(self):
        messages, _ = run_asr(asr_url(self.sim.port, "english"), [self.FRAME])
        results = self.results(messages)
        self.assertEqual([(chunk_of(m), m["data"]["is_finish"]) for m in results], [
            ("Hello ", False), ("world.", True), ("This is ", False), ("a test.", True)])

    def test_scripts_can_be_replaced(self):
        self.sim.control("/__sim/asr", {"script": {"english": [{"words": ["Hi"], "is_finish": True}]},
                                        "bytesPerResult": 0})
        messages, _ = run_asr(asr_url(self.sim.port, "english"), [self.FRAME])
        self.assertEqual([chunk_of(m) for m in self.results(messages)], ["Hi"])

    def test_refused_handshakes(self):
        port = self.sim.port
        cases = [
            ("unknown appid", asr_url(port, appid="deadbeef"), "10105"),
            ("wrong key", asr_url(port, key="0" * 32), "10105"),
            ("curtime 301 s old", asr_url(port, curtime=int(time.time()) - 301), "10105"),
            ("curtime 301 s ahead", asr_url(port, curtime=int(time.time()) + 301), "10105"),
            ("unknown scene", asr_url(port, param=asr_param("klingon")), "10107"),
            ("wrong audio encoding", asr_url(port, param=asr_param(aue="speex")), "10106"),
            ("short auth_id", asr_url(port, param=asr_param(auth_id="abc")), "10106"),
        ]
        for name, url, code in cases:
            with self.subTest(name):
                messages, closed = run_asr(url, [], end=False)
                self.assertEqual([(m["action"], m["code"]) for m in messages], [("error", code)])
                self.assertTrue(closed)

    def test_curtime_within_the_window_is_accepted(self):
        messages, _ = run_asr(asr_url(self.sim.port, curtime=int(time.time()) - 250), [], end=True)
        self.assertEqual(messages[0]["action"], "started")

    def test_session_limit_closes_the_connection(self):
        self.sim.control("/__sim/asr", {"sessionLimit": 0.5})
        start = time.monotonic()
        messages, closed = run_asr(asr_url(self.sim.port), [self.FRAME], end=False, wait=5)
        self.assertTrue(closed)
        self.assertGreaterEqual(time.monotonic() - start, 0.5)
        self.assertEqual((messages[-1]["action"], messages[-1]["code"]), ("error", "10114"))
        self.assertEqual(self.sim.get_json("/__sim/asr/sessions")["sessions"][-1]["closedBy"], "limit")

    def test_refused_upgrade_by_fault(self):
        import asyncio
        import aiohttp
        self.sim.control("/__sim/faults", {"target": "asr", "kind": "status", "status": 502})

        async def go():
            async with aiohttp.ClientSession() as session:
                with self.assertRaises(aiohttp.WSServerHandshakeError) as ctx:
                    await session.ws_connect(asr_url(self.sim.port))
                return ctx.exception.status

        self.assertEqual(asyncio.run(go()), 502)


def make_certificates(folder):
    """A test certificate authority and a server certificate for 127.0.0.1 and localhost signed by it."""
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=cloudsim test CA",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "2", "-extfile", "server.ext")
    return tuple(os.path.join(folder, name) for name in ("ca.pem", "server.pem", "server.key"))


class TlsTest(unittest.TestCase):
    """--tls-cert/--tls-key: the one port speaks https and wss."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.ca, cert, key = make_certificates(cls.folder.name)
        cls.trusting = ssl.create_default_context(cafile=cls.ca)
        cls.sim = Sim("--tls-cert", cert, "--tls-key", key, tls_context=cls.trusting)

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()
        cls.folder.cleanup()

    def test_https_and_wss_for_a_client_that_trusts_the_authority(self):
        config = self.sim.get_json("/__sim/config")
        self.assertEqual((config["baseUrl"], config["asrUrl"], config["tls"]),
                         ("https://127.0.0.1:%d" % self.sim.port, "wss://127.0.0.1:%d/v1/aiui" % self.sim.port, True))
        self.assertEqual(self.sim.form("recordLogin.json", password="x", name="13812345678")["rc"], "1")
        messages, closed = run_asr(asr_url(self.sim.port).replace("ws://", "wss://"), [b"\0" * 1280], end=True,
                                   tls_context=self.trusting)
        self.assertTrue(closed)
        self.assertEqual(messages[0]["action"], "started")

    def test_client_without_the_authority_is_refused(self):
        with self.assertRaises(ssl.SSLCertVerificationError):
            http_request(self.sim.port, "GET", "/__sim/config", tls_context=ssl.create_default_context())

    def test_plain_http_gets_no_answer(self):
        with self.assertRaises((http.client.HTTPException, ConnectionError)):
            http_request(self.sim.port, "GET", "/__sim/config", timeout=5)

    def test_certificate_without_key_is_a_usage_error(self):
        result = subprocess.run([sys.executable, os.path.join(ROOT, "cloudsim.py"), "--port", "0", "--tls-cert",
                                 os.path.join(self.folder.name, "server.pem")], capture_output=True, text=True,
                                timeout=30)
        self.assertEqual(result.returncode, 2)
        self.assertIn("--tls-cert and --tls-key go together", result.stderr)
        self.assertEqual(result.stdout, "")


def its_url(port, key=ITS_KEY, secret=ITS_SECRET, date=None, host=None, path="/v1/its"):
    """The signed URL as the application builds it."""
    host = host or "127.0.0.1:%d" % port
    date = date or email.utils.formatdate(usegmt=True)
    text = "host: %s\ndate: %s\nPOST %s HTTP/1.1" % (host, date, path)
    sig = base64.b64encode(hmac.new(secret.encode(), text.encode(), hashlib.sha256).digest()).decode()
    origin = 'api_key="%s", algorithm="%s", headers="%s", signature="%s"' % (
        key, "hmac-sha256", "host date request-line", sig)
    auth = base64.b64encode(origin.encode()).decode()
    return "/v1/its?authorization=%s&host=%s&date=%s" % (auth, host, urllib.parse.quote(date, safe="-._~"))


def its_body(text, frm="cn", to="en", appid=ITS_APPID):
    b64 = base64.b64encode(text.encode()).decode()
    return ('{ "header": { "app_id": "%s", "status": 3, "res_id": "its_en_cn_word" }, "parameter": { "its": '
            '{ "from": "%s", "to": "%s", "result": {} } }, "payload": { "input_data": { "encoding": "utf8", '
            '"status": 3, "text": "%s" } } }') % (appid, frm, to, b64)


class TranslateTest(SimTestCase):
    def post(self, url, body):
        status, _, raw = self.sim.request("POST", url, body, {"Content-Type": "application/json;charset=utf-8"})
        return status, json.loads(raw)

    def test_translation_of_known_and_unknown_text(self):
        for text, frm, to, dst in [("今天天气很好。", "cn", "en", "The weather is nice today."),
                                   ("Hello world.", "en", "cn", "你好，世界。"),
                                   ('say "hi"', "en", "cn", '[cn] say "hi"')]:
            with self.subTest(text):
                status, reply = self.post(its_url(self.sim.port), its_body(text, frm, to))
                self.assertEqual((status, reply["header"]["code"]), (200, 0))
                result = json.loads(base64.b64decode(reply["payload"]["result"]["text"]))
                self.assertEqual(result["trans_result"]["dst"], dst)

    def test_gateway_refusals(self):
        port = self.sim.port
        stale = email.utils.formatdate(time.time() - 301, usegmt=True)
        cases = [
            ("no authorization", "/v1/its?host=127.0.0.1&date=x", 401, "Unauthorized"),
            ("wrong secret", its_url(port, secret="f" * 32), 401, "HMAC signature does not match"),
            ("unknown key", its_url(port, key="f" * 32), 401, "Invalid API key"),
            ("signed for another host", its_url(port, host="its.example.com"), 401, "HMAC signature does not match"),
            ("signed for another path", its_url(port, path="/v2/its"), 401, "HMAC signature does not match"),
            ("date 301 s old", its_url(port, date=stale), 403, translate_date_message()),
        ]
        for name, url, status, message in cases:
            with self.subTest(name):
                self.assertEqual(self.post(url, its_body("x")), (status, {"message": message}))

    def test_body_errors(self):
        cases = [
            ("not json", "{", 10160),
            ("other app", its_body("x", appid="00000000"), 10313),
            ("unsupported language", its_body("x", frm="zh"), 10163),
            ("empty text", its_body(""), 10163),
            ("not base64", its_body("x").replace('"text": "eA=="', '"text": "***"'), 10161),
        ]
        for name, body, code in cases:
            with self.subTest(name):
                status, reply = self.post(its_url(self.sim.port), body)
                self.assertEqual((status, reply["header"]["code"]), (200, code))
                self.assertNotIn("payload", reply)


def translate_date_message():
    return ("HMAC signature cannot be verified, a valid date or x-date header is required for "
            "HMAC Authentication")


if __name__ == "__main__":
    unittest.main()
