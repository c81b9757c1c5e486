"""SQLite storage shared by the simulated services.

Accounts, verification codes, voice records, share codes and stored objects
live in one database: a file given on the command line, or memory.
"""

import json
import sqlite3
import threading
import time

SCHEMA = """
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    address TEXT NOT NULL DEFAULT '',
    password TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS codes (
    account TEXT NOT NULL,
    code TEXT NOT NULL,
    purpose TEXT NOT NULL,
    created REAL NOT NULL,
    used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS records (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    userid INTEGER NOT NULL,
    body TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS share_keys (
    code TEXT PRIMARY KEY,
    record_id INTEGER NOT NULL,
    created REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS objects (
    bucket TEXT NOT NULL,
    key TEXT NOT NULL,
    data BLOB NOT NULL,
    content_type TEXT NOT NULL DEFAULT '',
    etag TEXT NOT NULL,
    modified REAL NOT NULL,
    meta TEXT NOT NULL DEFAULT '{}',
    PRIMARY KEY (bucket, key)
);
"""


class Store:
    """Thin synchronous wrapper; the simulator runs on one event loop thread."""

    def __init__(self, path=":memory:"):
        self.path = path or ":memory:"
        self.lock = threading.Lock()
        self.db = sqlite3.connect(self.path, check_same_thread=False)
        self.db.row_factory = sqlite3.Row
        self.db.executescript(SCHEMA)
        self.db.commit()

    def close(self):
        self.db.close()

    def execute(self, sql, args=()):
        with self.lock:
            cur = self.db.execute(sql, args)
            self.db.commit()
            return cur

    def query(self, sql, args=()):
        with self.lock:
            return [dict(r) for r in self.db.execute(sql, args).fetchall()]

    def one(self, sql, args=()):
        rows = self.query(sql, args)
        return rows[0] if rows else None

    def reset(self):
        with self.lock:
            for table in ("users", "codes", "records", "share_keys", "objects"):
                self.db.execute("DELETE FROM %s" % table)
            self.db.execute("DELETE FROM sqlite_sequence")
            self.db.commit()

    # --- users -------------------------------------------------------------
    def find_user(self, account):
        """A user whose phone, e-mail address or name equals the account."""
        if not account:
            return None
        return self.one(
            "SELECT * FROM users WHERE phone = ? OR address = ? OR name = ? ORDER BY id LIMIT 1",
            (account, account, account))

    def user(self, user_id):
        return self.one("SELECT * FROM users WHERE id = ?", (user_id,))

    def add_user(self, name="", phone="", address="", password=""):
        cur = self.execute("INSERT INTO users (name, phone, address, password) VALUES (?, ?, ?, ?)",
                           (name, phone, address, password))
        return self.user(cur.lastrowid)

    def set_password(self, user_id, password):
        self.execute("UPDATE users SET password = ? WHERE id = ?", (password, user_id))

    # --- verification codes -----------------------------------------------
    def add_code(self, account, code, purpose):
        self.execute("INSERT INTO codes (account, code, purpose, created) VALUES (?, ?, ?, ?)",
                     (account, code, purpose, time.time()))

    def codes(self, account):
        return self.query("SELECT * FROM codes WHERE account = ? ORDER BY rowid", (account,))

    def take_code(self, account, code, ttl):
        """True when code is the newest unused code of the account and not older
        than ttl seconds; the code is then spent."""
        row = self.one("SELECT rowid, * FROM codes WHERE account = ? ORDER BY rowid DESC LIMIT 1", (account,))
        if not row or row["used"] or row["code"] != code or time.time() - row["created"] > ttl:
            return False
        self.execute("UPDATE codes SET used = 1 WHERE rowid = ?", (row["rowid"],))
        return True

    # --- records ------------------------------------------------------------
    def record(self, record_id):
        row = self.one("SELECT * FROM records WHERE id = ?", (record_id,))
        return self._record(row) if row else None

    @staticmethod
    def _record(row):
        body = json.loads(row["body"])
        body["id"] = row["id"]
        body["userid"] = row["userid"]
        return body

    def records(self, userid=None):
        if userid is None:
            rows = self.query("SELECT * FROM records ORDER BY id")
        else:
            rows = self.query("SELECT * FROM records WHERE userid = ? ORDER BY id", (userid,))
        return [self._record(r) for r in rows]

    def save_record(self, record):
        body = {k: v for k, v in record.items() if k not in ("id", "userid")}
        text = json.dumps(body, ensure_ascii=False)
        if record.get("id"):
            self.execute("UPDATE records SET userid = ?, body = ? WHERE id = ?",
                         (record["userid"], text, record["id"]))
            return self.record(record["id"])
        cur = self.execute("INSERT INTO records (userid, body) VALUES (?, ?)", (record["userid"], text))
        return self.record(cur.lastrowid)

    def delete_records(self, ids):
        marks = ",".join("?" * len(ids))
        cur = self.execute("DELETE FROM records WHERE id IN (%s)" % marks, tuple(ids))
        self.execute("DELETE FROM share_keys WHERE record_id IN (%s)" % marks, tuple(ids))
        return cur.rowcount

    def add_share_key(self, code, record_id):
        self.execute("INSERT INTO share_keys (code, record_id, created) VALUES (?, ?, ?)",
                     (code, record_id, time.time()))

    def share_record(self, code):
        row = self.one("SELECT record_id FROM share_keys WHERE code = ?", (code,))
        return self.record(row["record_id"]) if row else None

    # --- objects --------------------------------------------------------------
    def put_object(self, bucket, key, data, content_type, etag, meta):
        self.execute("INSERT OR REPLACE INTO objects (bucket, key, data, content_type, etag, modified, meta) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)",
                     (bucket, key, sqlite3.Binary(data), content_type, etag, time.time(), json.dumps(meta)))

    def get_object(self, bucket, key):
        row = self.one("SELECT * FROM objects WHERE bucket = ? AND key = ?", (bucket, key))
        if row:
            row["data"] = bytes(row["data"])
            row["meta"] = json.loads(row["meta"])
        return row

    def delete_object(self, bucket, key):
        return self.execute("DELETE FROM objects WHERE bucket = ? AND key = ?", (bucket, key)).rowcount

    def object_list(self):
        return self.query("SELECT bucket, key, length(data) AS size, content_type, etag FROM objects "
                          "ORDER BY bucket, key")
