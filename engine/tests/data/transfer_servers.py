#!/usr/bin/env python3
"""Loopback FTP and HTTP servers for the transfer tests.

  transfer_servers.py ftp  ROOT USER PASSWORD PORTFILE [RATE]
  transfer_servers.py http ROOT PORTFILE

Both listen on 127.0.0.1 on a port of the system's choice and write that
port into PORTFILE once they accept connections. RATE limits the FTP data
connections to that many bytes per second (so a test can stop the server in
the middle of a transfer). The HTTP server serves the files of ROOT and two
special paths: /broken/N announces N bytes, sends half of them and closes
the connection; /drip/N sends N bytes in small pieces, 50 ms apart;
/flood/N sends N bytes without announcing their number (the end of the
connection ends them).
"""

import http.server
import os
import socketserver
import sys
import time


def write_port(port_file, port):
    tmp = port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.rename(tmp, port_file)


def run_ftp(root, user, password, port_file, rate):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
    from pyftpdlib.servers import FTPServer
    import logging

    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    handler.masquerade_address = None
    if rate > 0:
        dtp = ThrottledDTPHandler
        dtp.read_limit = rate
        dtp.write_limit = rate
        handler.dtp_handler = dtp
    server = FTPServer(("127.0.0.1", 0), handler)
    write_port(port_file, server.socket.getsockname()[1])
    server.serve_forever()


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        if len(parts) == 2 and parts[0] == "flood" and parts[1].isdigit():
            n = int(parts[1])
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.end_headers()
            self.close_connection = True
            try:
                while n > 0:
                    piece = min(65536, n)
                    self.wfile.write(b"z" * piece)
                    n -= piece
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        if len(parts) == 2 and parts[0] in ("broken", "drip") and parts[1].isdigit():
            n = int(parts[1])
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(n))
            self.end_headers()
            if parts[0] == "broken":
                self.wfile.write(b"x" * (n // 2))
                self.wfile.flush()
                self.close_connection = True
                return
            sent = 0
            while sent < n:
                piece = min(256, n - sent)
                self.wfile.write(b"y" * piece)
                self.wfile.flush()
                sent += piece
                time.sleep(0.05)
            return
        return super().do_GET()


def run_http(root, port_file):
    os.chdir(root)
    socketserver.TCPServer.allow_reuse_address = True
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler) as server:
        write_port(port_file, server.server_address[1])
        server.serve_forever()


if __name__ == "__main__":
    if sys.argv[1] == "ftp":
        run_ftp(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], int(sys.argv[6]) if len(sys.argv) > 6 else 0)
    else:
        run_http(sys.argv[2], sys.argv[3])
