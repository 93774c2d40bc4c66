#!/usr/bin/env python3
"""A small HTTP server for the game's tests that serves one server list text.

Started by the game server double for the scenarios that download the list
(the client reaches it through KAVRA_GAME_SERVER_LIST), or on its own:
list_server.py --text 'x*G\\r\\nS1:127.0.0.1:19128\\r\\n' prints its port and serves
until stopped. It listens on 127.0.0.1 only.
"""
import argparse
import http.server
import threading


def start(text, log=print):
    """Serves the text on 127.0.0.1 in a thread; returns the server."""
    body = text.encode("utf-8")

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, fmt, *args):
            log("list server: " + (fmt % args))

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def url_of(server, path="/servers.txt"):
    return "http://127.0.0.1:%d%s" % (server.server_address[1], path)


def main():
    parser = argparse.ArgumentParser(description="Serves one server list text on 127.0.0.1.")
    parser.add_argument("--text", required=True, help="the list text; \\r and \\n are line ends")
    args = parser.parse_args()
    server = start(args.text.replace("\\r", "\r").replace("\\n", "\n"))
    print(server.server_address[1], flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
