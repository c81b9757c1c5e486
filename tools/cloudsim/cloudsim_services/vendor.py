"""The vendor's account and record service below /api/, and the record-share page.

Every operation answers HTTP 200 with the envelope {status, msg, rc, data};
rc "0" is success. Refusals and their rc codes:

  "1"  account state: already registered (registration, registering code
       request), not registered (login, reset, non-registering code request),
       unknown user or record
  "2"  verification code missing, wrong, spent or expired; malformed phone
       number or e-mail address in a code request
  "3"  wrong password
  "4"  empty password where one is being set
  "5"  unknown "mark"
  "6"  record id given to editiorSaveRecord does not exist
  "7"  record belongs to another user
  "9"  missing or malformed parameter, or a body in the wrong encoding

Parameters are read the way the application sends them: form bodies for the
form operations (a JSON body there counts as missing parameters), a JSON
object for editiorSaveRecord, the URL query for generateRecordShareKey.
"""

import html
import json
import random
import re
import secrets

from aiohttp import web

from . import clock

MOBILE = re.compile(r"^1(3\d|4[5-9]|5[0-35-9]|6[567]|7[0-8]|8\d|9[0-35-9])\d{8}$")
MAIL = re.compile(r"^[a-zA-Z0-9_.-]+@[a-zA-Z0-9-]+(\.[a-zA-Z0-9-]+)*\.[a-zA-Z0-9]{2,6}$")

RECORD_STRINGS = ("filename", "filepath", "location", "channalname", "content", "productname", "status",
                  "translatedText", "recordTime", "duration", "attr1", "attr2", "ossPath", "recordTitle")


def envelope(rc="0", msg="success", data="", status=200):
    return web.json_response({"status": status, "msg": msg, "rc": rc, "data": data},
                             dumps=lambda o: json.dumps(o, ensure_ascii=False))


def fail(rc, msg):
    return envelope(rc=rc, msg=msg, data="", status=200)


def user_data(user):
    return {"id": user["id"], "name": user["name"], "phone": user["phone"], "address": user["address"]}


class Vendor:
    def __init__(self, store, code_ttl=300):
        self.store = store
        self.code_ttl = code_ttl
        self.fixed_code = None

    def new_code(self, account, purpose):
        code = self.fixed_code or "%06d" % random.randint(0, 999999)
        self.store.add_code(account, code, purpose)
        return code

    @staticmethod
    async def form(request):
        """Form parameters, or None when the body is not form-encoded."""
        if request.content_type != "application/x-www-form-urlencoded":
            body = await request.read()
            return {} if not body else None
        data = await request.post()
        return {k: data.getall(k)[-1] for k in data.keys()}

    # --- operations -------------------------------------------------------------
    async def get_login_verify_code(self, request):
        p = await self.form(request)
        if p is None:
            return fail("9", "参数格式错误")
        phone = p.get("phone", "")
        if not phone:
            return fail("9", "缺少参数: phone")
        if not MOBILE.match(phone):
            return fail("2", "手机号格式错误")
        registering = "mark" not in p
        if "mark" in p and p["mark"] != "update":
            return fail("5", "未知的mark: %s" % p["mark"])
        user = self.store.find_user(phone)
        if registering and user:
            return fail("1", "用户已注册, 请直接登录")
        if not registering and not user:
            return fail("1", "用户没有注册, 请先注册")
        self.new_code(phone, "register" if registering else "update")
        return envelope(msg="验证码已发送")

    async def mail_verify_code(self, request):
        p = await self.form(request)
        if p is None:
            return fail("9", "参数格式错误")
        account = p.get("account", "")
        if not account:
            return fail("9", "缺少参数: account")
        if not MAIL.match(account):
            return fail("2", "邮箱格式错误")
        self.new_code(account, "mail")
        return envelope(msg="验证码已发送")

    async def record_login(self, request):
        p = await self.form(request)
        if p is None:
            return fail("9", "参数格式错误")
        name = p.get("name", "")
        password, code = p.get("password", ""), p.get("code", "")
        if not name or (not password and not code):
            return fail("9", "缺少参数")
        user = self.store.find_user(name)
        if not user:
            return fail("1", "账号不存在")
        if password:
            if password != user["password"]:
                return fail("3", "密码错误")
        elif not self.store.take_code(name, code, self.code_ttl):
            return fail("2", "验证码过期或无效")
        return envelope(msg="登录成功", data=user_data(user))

    async def register_and_modify_pwd(self, request):
        p = await self.form(request)
        if p is None:
            return fail("9", "参数格式错误")
        account, phone = p.get("account", ""), p.get("phone", "")
        code, password, mark = p.get("code", ""), p.get("password", ""), p.get("mark")
        if (not account and not phone) or "code" not in p or "password" not in p or mark is None:
            return fail("9", "缺少参数")
        key = phone or account
        if phone and not MOBILE.match(phone):
            return fail("9", "手机号格式错误")
        if not phone and not MAIL.match(account):
            return fail("9", "邮箱格式错误")
        if mark not in ("", "updatePwd"):
            return fail("5", "未知的mark: %s" % mark)
        user = self.store.find_user(key)
        if mark == "" and user:
            return fail("1", "用户已注册")
        if mark == "updatePwd" and not user:
            return fail("1", "用户没有注册")
        if not password:
            return fail("4", "密码不能为空")
        if not code or not self.store.take_code(key, code, self.code_ttl):
            return fail("2", "验证码过期或无效")
        if mark == "":
            user = self.store.add_user(name=key, phone=phone, address=account if not phone else "",
                                       password=password)
            return envelope(msg="注册成功", data=user_data(user))
        self.store.set_password(user["id"], password)
        return envelope(msg="密码修改成功", data=user_data(self.store.user(user["id"])))

    async def mail_forget_pwd(self, request):
        p = await self.form(request)
        if p is None:
            return fail("9", "参数格式错误")
        account, code, password = p.get("account", ""), p.get("code", ""), p.get("password", "")
        if not account or "code" not in p or "password" not in p:
            return fail("9", "缺少参数")
        user = self.store.find_user(account)
        if not user:
            return fail("1", "用户没有注册")
        if not password:
            return fail("4", "密码不能为空")
        if not code or not self.store.take_code(account, code, self.code_ttl):
            return fail("2", "验证码过期或无效")
        self.store.set_password(user["id"], password)
        return envelope(msg="密码修改成功", data=user_data(self.store.user(user["id"])))

    async def get_records(self, request):
        p = await self.form(request)
        if p is None:
            return fail("9", "参数格式错误")
        userid = p.get("userid", "")
        if not userid.isdigit():
            return fail("9", "userid无效")
        if not self.store.user(int(userid)):
            return fail("1", "用户不存在")
        return envelope(data=self.store.records(int(userid)))

    async def delete_record(self, request):
        p = await self.form(request)
        if p is None:
            return fail("9", "参数格式错误")
        text = p.get("id", "")
        parts = text.split("|")
        if not text or not all(x.isdigit() for x in parts):
            return fail("9", "id无效")
        if self.store.delete_records([int(x) for x in parts]) == 0:
            return fail("1", "记录不存在")
        return envelope(msg="删除成功")

    async def generate_record_share_key(self, request):
        text = request.query.get("id", "")
        if not text.isdigit():
            return fail("9", "id无效")
        if not self.store.record(int(text)):
            return fail("1", "记录不存在")
        code = secrets.token_hex(8)
        self.store.add_share_key(code, int(text))
        return envelope(data=code)

    async def editior_save_record(self, request):
        try:
            body = json.loads((await request.read()).decode("utf-8"))
        except (ValueError, UnicodeDecodeError):
            return fail("9", "请求体不是JSON")
        if not isinstance(body, dict) or not request.content_type.startswith("application/json"):
            return fail("9", "请求体不是JSON对象")

        def as_int(name):
            v = body.get(name)
            if v is None or v == "":
                return 0
            try:
                return int(str(v))
            except ValueError:
                raise ValueError(name)

        try:
            rid, userid, created = as_int("id"), as_int("userid"), as_int("createTime")
        except ValueError as e:
            return fail("9", "%s无效" % e)
        if userid <= 0 or not self.store.user(userid):
            return fail("1", "用户不存在")
        record = {k: ("" if body.get(k) is None else str(body.get(k))) for k in RECORD_STRINGS}
        if rid > 0:
            old = self.store.record(rid)
            if not old:
                return fail("6", "记录不存在")
            if old["userid"] != userid:
                return fail("7", "无权修改该记录")
            # members missing from the body keep their stored values
            record = {k: (record[k] if k in body else old.get(k, "")) for k in RECORD_STRINGS}
            record["createTime"] = created or old.get("createTime", 0)
            record["id"] = rid
        else:
            record["createTime"] = created or int(clock.now() * 1000)
        record["userid"] = userid
        return envelope(msg="保存成功", data=self.store.save_record(record))

    async def unknown(self, request):
        if request.path[len("/api/"):] in OPERATIONS:
            return web.json_response({"status": 405, "msg": "请求方法不支持", "rc": "405", "data": ""}, status=405,
                                     dumps=lambda o: json.dumps(o, ensure_ascii=False))
        return web.json_response({"status": 404, "msg": "接口不存在", "rc": "404", "data": ""}, status=404,
                                 dumps=lambda o: json.dumps(o, ensure_ascii=False))

    async def share_page(self, request):
        code = request.query.get("code", "")
        record = self.store.share_record(code) if code else None
        if record is None:
            return web.Response(status=404, content_type="text/html", charset="utf-8",
                                text="<!DOCTYPE html><html><body><p>分享码无效或已失效</p></body></html>")
        e = lambda k: html.escape(str(record.get(k, "")))
        page = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s</title></head><body>"
                "<h1 id=\"title\">%s</h1><p id=\"time\">%s</p><p id=\"duration\">%s</p>"
                "<audio id=\"audio\" controls src=\"%s\"></audio>"
                "<p id=\"content\">%s</p><p id=\"translated\">%s</p></body></html>") % (
            e("recordTitle"), e("recordTitle"), e("recordTime"), e("duration"), e("attr1"), e("content"),
            e("translatedText"))
        return web.Response(content_type="text/html", charset="utf-8", text=page)


# operation -> (method, handler name)
OPERATIONS = {
    "getLoginVerifyCode.json": ("POST", "get_login_verify_code"),
    "mailVerifyCode": ("POST", "mail_verify_code"),
    "recordLogin.json": ("POST", "record_login"),
    "registerAndModifyPwd": ("POST", "register_and_modify_pwd"),
    "mailForgetPwd": ("POST", "mail_forget_pwd"),
    "getRecords.json": ("POST", "get_records"),
    "deleteRecord": ("POST", "delete_record"),
    "generateRecordShareKey": ("GET", "generate_record_share_key"),
    "editiorSaveRecord": ("POST", "editior_save_record"),
}


def register(app, vendor):
    r = app.router
    for op, (method, handler) in OPERATIONS.items():
        r.add_route(method, "/api/" + op, getattr(vendor, handler))
    # wrong methods on known operations (405) and unknown operations (404)
    r.add_route("*", "/api/{tail:.*}", vendor.unknown)
    r.add_get("/record-share/index.html", vendor.share_page)

    async def codes(request):
        account = request.query.get("account", "")
        rows = vendor.store.codes(account)
        return web.json_response({"account": account, "codes": [c["code"] for c in rows],
                                  "latest": rows[-1]["code"] if rows else ""})

    async def add_user(request):
        knobs = await request.json()
        account = knobs.get("phone") or knobs.get("address") or knobs.get("name", "")
        user = vendor.store.add_user(name=knobs.get("name", account), phone=knobs.get("phone", ""),
                                     address=knobs.get("address", ""), password=knobs.get("password", ""))
        return web.json_response(user_data(user))

    async def users(request):
        return web.json_response({"users": vendor.store.query("SELECT * FROM users ORDER BY id")})

    async def add_record(request):
        knobs = await request.json()
        if knobs.get("raw"):
            # A hostile service: the members exactly as given (any JSON type,
            # any extra member), only the owner and the id are the store's.
            record = {k: v for k, v in knobs.items() if k not in ("raw", "id", "userid")}
        else:
            record = {k: str(knobs.get(k, "")) for k in RECORD_STRINGS}
            record["createTime"] = int(knobs.get("createTime", int(clock.now() * 1000)))
        record["userid"] = int(knobs.get("userid", 0))
        return web.json_response(vendor.store.save_record(record))

    async def records(request):
        return web.json_response({"records": vendor.store.records()})

    async def settings(request):
        knobs = await request.json()
        if "codeTtl" in knobs:
            vendor.code_ttl = float(knobs["codeTtl"])
        if "fixedCode" in knobs:
            vendor.fixed_code = knobs["fixedCode"] or None
        return web.json_response({"codeTtl": vendor.code_ttl, "fixedCode": vendor.fixed_code})

    r.add_get("/__sim/codes", codes)
    r.add_post("/__sim/users", add_user)
    r.add_get("/__sim/users", users)
    r.add_post("/__sim/records", add_record)
    r.add_get("/__sim/records", records)
    r.add_post("/__sim/vendor", settings)
