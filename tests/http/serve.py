#!/usr/bin/env python3
"""A small HTTP server for the download tests, on 127.0.0.1 and a free port.

Prints "<port> <pid>" on its first line, then serves until killed:
  GET/POST /echo    the request line, headers and body back as text/plain
                    with charset='ISO-8859-1' and a byte 0xE9 in the body
  GET /oddcharset   UTF-8 text labelled with a charset nobody knows
  GET /missing      404 Not Found
  GET /stall        headers and no body for a minute
  GET /slow         the answer after two seconds
  GET /redirect?to=URL   302 to URL
With "--tls CERT KEY" it speaks https with that certificate.
"""
import http.server
import os
import socketserver
import sys
import ssl
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("X-Served-By", "kavra-test")
        self.end_headers()
        self.wfile.write(body)

    def echo(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        text = self.requestline.encode("latin-1") + b"\n"
        for name, value in self.headers.items():
            text += (name + ": " + value + "\n").encode("latin-1")
        text += b"\n" + body + b"\n\xe9"
        self.answer(200, text, "text/plain; charset=' \"ISO-8859-1\" '; format=flowed")

    def do_GET(self):
        if self.path.startswith("/redirect?"):
            target = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("to", [""])[0]
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.path == "/echo":
            self.echo()
        elif self.path == "/oddcharset":
            self.answer(200, "\u00e9".encode("utf-8"), "text/plain; charset=no-such-charset")
        elif self.path == "/missing":
            self.answer(404, b"nothing here")
        elif self.path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.flush()
            time.sleep(60)
        elif self.path == "/slow":
            time.sleep(2)
            self.answer(200, b"late")
        else:
            self.answer(404, b"unknown")

    def do_POST(self):
        self.echo()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) == 4 and sys.argv[1] == "--tls":
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], os.getpid(), flush=True)
server.serve_forever()
