#!/usr/bin/env python3
"""A loopback CDDB server over HTTPS for the ripper's tests (no network on test machines).

Serves GET /~cddb/cddb.cgi?cmd=...&hello=...&proto=... with replies read from a JSON script,
read anew for every request so a test can change it between requests:
  {"query": {"status": 200, "body": "..."},
   "reads": {"<category> <discid>": {"status": 200, "body": "..."}},
   "read_default": {"status": 200, "body": "..."},
   "stall": false}
With "stall" true every request is held open without an answer. Each request is appended to
the log as one JSON line {"path", "cmd", "hello", "proto"}; once listening, the port is
written to the port file.

Usage: cddb_server.py CERT KEY SCRIPT LOG PORTFILE
"""
import http.server
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse

CERT, KEY, SCRIPT, LOG, PORT_FILE = sys.argv[1:6]
LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        first = lambda name: query.get(name, [""])[0]
        request = {"path": url.path, "cmd": first("cmd"), "hello": first("hello"), "proto": first("proto")}
        with LOCK:
            with open(LOG, "a", encoding="utf-8") as log:
                log.write(json.dumps(request) + "\n")
            with open(SCRIPT, encoding="utf-8") as script_file:
                script = json.load(script_file)
        if script.get("stall"):
            time.sleep(600)
            return
        command = request["cmd"]
        if command.startswith("cddb query "):
            reply = script.get("query")
        elif command.startswith("cddb read "):
            reply = script.get("reads", {}).get(command[len("cddb read "):], script.get("read_default"))
        else:
            reply = None
        if reply is None:
            reply = {"status": 200, "body": "500 Unrecognized command.\r\n"}
        body = reply.get("body", "").encode("utf-8", "surrogateescape")
        self.send_response(reply.get("status", 200))
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(CERT, KEY)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(PORT_FILE + ".tmp", "w") as port_file:
        port_file.write(str(server.server_address[1]))
    os.rename(PORT_FILE + ".tmp", PORT_FILE)
    server.serve_forever()


main()
