#!/usr/bin/python3
"""An HTTP (or HTTPS) server on 127.0.0.1 for tests.

    http_server.py --root DIR --log FILE [--port N] [--cert FILE --key FILE]

Serves the files below DIR and appends every request to the log as one JSON line:
{"line": request line, "headers": [[name, value], ...]}. Paths with a meaning of their own:

  /status/N          answers with status N
  /hang              never answers (the connection stays open)
  /endless           a 200 answer without a length whose body never ends
  /huge              a 200 answer announcing 100 MiB, whose body never ends
  /slow/PATH         the file PATH, 2 KiB every 50 ms, with its length
  /redirect/PATH     302 to /PATH

Prints "port N" once it listens (on an ephemeral port unless --port is given).
"""
import argparse
import json
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self):
        with self.server.lock, open(self.server.log, "a", encoding="utf-8") as out:
            out.write(json.dumps({"line": self.requestline,
                                  "headers": [[k, v] for k, v in self.headers.items()]}) + "\n")

    def do_GET(self):
        self.record()
        path = urllib.parse.unquote(self.path.split("?", 1)[0])
        try:
            if path.startswith("/status/"):
                status = int(path[len("/status/"):])
                body = b"status %d\n" % status
                self.send_response(status)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            elif path == "/hang":
                while True:
                    time.sleep(0.2)
                    if self.server.stopping:
                        return
            elif path in ("/endless", "/huge"):
                self.send_response(200)
                if path == "/huge":
                    self.send_header("Content-Length", str(100 * 1024 * 1024))
                self.send_header("Connection", "close")
                self.end_headers()
                chunk = b"x" * 65536
                while True:
                    self.wfile.write(chunk)
            elif path.startswith("/redirect/"):
                self.send_response(302)
                self.send_header("Location", "/" + path[len("/redirect/"):])
                self.send_header("Content-Length", "0")
                self.end_headers()
            else:
                slow = path.startswith("/slow/")
                name = path[len("/slow"):] if slow else path
                full = os.path.realpath(os.path.join(self.server.root, name.lstrip("/")))
                if not full.startswith(self.server.root + os.sep) or not os.path.isfile(full):
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                with open(full, "rb") as source:
                    body = source.read()
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                if not slow:
                    self.wfile.write(body)
                    return
                for at in range(0, len(body), 2048):
                    self.wfile.write(body[at:at + 2048])
                    self.wfile.flush()
                    time.sleep(0.05)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.root = os.path.realpath(args.root)
    server.log = args.log
    server.lock = threading.Lock()
    server.stopping = False
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    open(args.log, "a", encoding="utf-8").close()
    print("port %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    finally:
        server.stopping = True


if __name__ == "__main__":
    sys.exit(main())
