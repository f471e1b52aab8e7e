#!/usr/bin/env python3
"""A small HTTP/1.1 server on 127.0.0.1 for the network tests, with faults on request.

Prints its port on the first line of standard output, then serves until standard input
closes (the test ended) or --lifetime seconds pass. With --cert and --key it speaks TLS.

Routes (query options in brackets):
  /data/NAME      the file NAME of --root, honouring Range
                  [type=T] Content-Type (default application/octet-stream)
                  [nolength=1] no Content-Length; the body ends when the connection closes
                  [chunked=1] chunked transfer coding, no Content-Length, in chunks
                  of 1000 bytes [chunksize=N]
                  [chunkfault=F] with chunked: hex (a size that is not a number), crlf
                  (a chunk not followed by CR LF), noend (no last chunk), huge (a size
                  past 64 bits), ext (extensions and a trailer: well formed)
                  [drop=N] the connection is cut after N bytes of the body (of the
                  chunked coding with chunked=1)
                  [trickle=MS] the body goes out in pieces of 7 bytes, MS apart
                  [norange=1] Range is ignored (200 and the whole file)
                  [badrange=1] a 206 answer whose part starts one byte too early
  /redirect       [n=K] [to=PATH] K redirects before PATH; [rel=1] PATH without scheme;
                  [host=H] the last hop names host H and this port; [fromhost=1]
                  the address is built from the Host header alone; [goto=URL] the
                  last hop goes to URL as it is
  /loop           redirects to itself for ever
  /status/CODE    an answer with that status and a short body
  /badstatus      a status line without a number
  /bigheader      [size=N] a header line of N bytes before a short body
  /hugelength     a Content-Length of 10^30
  /badlength      a Content-Length that is not a number
  /cut            [status=S] [at=N] a header section cut after N bytes, then the end
  /silent         reads the request and never answers
  /zeros          a text page (no length) whose lines hold zero bytes
  /record         the request's lines (and "SNI: name" over TLS), with a known length
"""
import argparse
import io
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loopback  # noqa: E402


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None, {}
        data += chunk
        if data.startswith(b"\x16"):
            return None, {}  # a TLS handshake on the plain server: hang up at once
        if len(data) > 1 << 20:
            return None, {}
    head = data.split(b"\r\n\r\n", 1)[0].decode("latin-1")
    lines = head.split("\r\n")
    headers = {}
    for line in lines[1:]:
        if ":" in line:
            name, value = line.split(":", 1)
            headers[name.strip().lower()] = value.strip()
    return lines, headers


def send_answer(conn, status, headers, body=b""):
    head = "HTTP/1.1 %s\r\n" % status
    for name, value in headers:
        head += "%s: %s\r\n" % (name, value)
    head += "\r\n"
    conn.sendall(head.encode("latin-1") + body)


def chunk_coding(source, count, size, fault):
    """The next count bytes of source in chunks of size bytes (the last one shorter), with
    the fault asked for, as a sequence of byte strings."""
    number = 0
    while count > 0:
        piece = source.read(min(size, count))
        if not piece:
            break
        count -= len(piece)
        head = b"%x" % len(piece)
        end = b"\r\n"
        if number == 1 and fault == "hex":
            head = b"z" + head
        if number == 1 and fault == "huge":
            head = b"1" + b"0" * 16 + head
        if number == 1 and fault == "crlf":
            end = b"xx"
        if fault == "ext":
            head += b" ; name=value;flag"
        yield head + b"\r\n" + piece + end
        number += 1
    if fault != "noend":
        yield b"0\r\n" + (b"X-Trailer: yes\r\n" if fault == "ext" else b"") + b"\r\n"


def serve_file(conn, root, name, query, headers):
    path = os.path.join(root, os.path.basename(name))
    try:
        size = os.path.getsize(path)
        source = open(path, "rb")
    except OSError:
        send_answer(conn, "404 Not Found", [("Content-Length", "0")])
        return
    with source:
        start = 0
        status = "200 OK"
        answer = [("Content-Type", query.get("type", "application/octet-stream"))]
        wanted = headers.get("range", "")
        if wanted.startswith("bytes=") and "norange" not in query:
            start = int(wanted[6:].split("-")[0] or 0)
            if start >= size and size > 0:
                send_answer(conn, "416 Range Not Satisfiable", [("Content-Length", "0")])
                return
            status = "206 Partial Content"
            shown = start - 1 if "badrange" in query and start > 0 else start
            answer.append(("Content-Range", "bytes %d-%d/%d" % (shown, size - 1, size)))
        chunked = "chunked" in query
        if chunked:
            answer.append(("Transfer-Encoding", "chunked"))
        elif "nolength" not in query:
            answer.append(("Content-Length", str(size - start)))
        answer.append(("Connection", "close"))
        send_answer(conn, status, answer)
        count = size - start
        if "drop" in query and not chunked:
            count = min(count, int(query["drop"]))
        if chunked and "trickle" not in query:
            source.seek(start)
            left = int(query.get("drop", "-1"))
            for piece in chunk_coding(source, count, int(query.get("chunksize", "1000")),
                                      query.get("chunkfault", "")):
                if left >= 0:
                    piece = piece[:left]
                    left -= len(piece)
                conn.sendall(piece)
                if left == 0:
                    break
        elif chunked or "trickle" in query:
            source.seek(start)
            body = source.read(count)
            if chunked:
                body = b"".join(chunk_coding(io.BytesIO(body), count, 1000, ""))
            pause = int(query.get("trickle", "0")) / 1000.0
            step = 7 if pause > 0 else len(body) or 1
            for i in range(0, len(body), step):
                conn.sendall(body[i:i + step])
                if pause > 0:
                    time.sleep(pause)
        elif count > 0:
            conn.sendfile(source, offset=start, count=count)


def handle(conn, root, lifetime_end):
    try:
        lines, headers = read_request(conn)
        if not lines:
            return
        target = lines[0].split(" ")[1] if len(lines[0].split(" ")) > 1 else "/"
        parsed = urllib.parse.urlsplit(target)
        query = dict(urllib.parse.parse_qsl(parsed.query))
        path = parsed.path
        if path.startswith("/data/"):
            serve_file(conn, root, path[6:], query, headers)
        elif path == "/redirect":
            n = int(query.get("n", "1"))
            to = query.get("to", "/data/hello.txt")
            if n > 0:
                rest = dict(query)
                rest["n"] = str(n - 1)
                location = "/redirect?" + urllib.parse.urlencode(rest)
            else:
                location = to
            scheme = "https" if isinstance(conn, ssl.SSLSocket) else "http"
            if n == 0 and "goto" in query:
                location = query["goto"]
            elif "fromhost" in query:
                location = "%s://%s%s" % (scheme, headers.get("host", ""), location)
            elif "rel" not in query:
                host = headers.get("host", "127.0.0.1").split(":")[0]
                if n == 0 and "host" in query:
                    host = query["host"]
                location = "%s://%s:%d%s" % (scheme, host, conn.getsockname()[1], location)
            send_answer(conn, "302 Found", [("Location", location), ("Content-Length", "0"),
                                            ("Connection", "close")])
        elif path == "/loop":
            send_answer(conn, "302 Found", [("Location", "/loop"), ("Content-Length", "0")])
        elif path.startswith("/status/"):
            body = b"status page\r\n"
            send_answer(conn, path[8:] + " Whatever", [("Content-Length", str(len(body)))], body)
        elif path == "/badstatus":
            send_answer(conn, "OK", [("Content-Length", "2")], b"ok")
        elif path == "/bigheader":
            size = int(query.get("size", "100000"))
            body = b"big header page"
            send_answer(conn, "200 OK", [("X-Big", "a" * size), ("Content-Length", str(len(body)))],
                        body)
        elif path == "/hugelength":
            send_answer(conn, "200 OK", [("Content-Length", "1" + "0" * 30)], b"abc")
        elif path == "/badlength":
            send_answer(conn, "200 OK", [("Content-Length", "12abc")], b"abc")
        elif path == "/silent":
            conn.settimeout(1)
            while time.time() < lifetime_end:
                try:
                    if not conn.recv(1):
                        break
                except socket.timeout:
                    pass
        elif path == "/cut":
            # The header section of a whole-file answer, cut after "at" bytes.
            head = ("HTTP/1.1 %s\r\nContent-Type: application/octet-stream\r\n"
                    "Content-Length: 300000\r\nConnection: close\r\n\r\n"
                    % query.get("status", "200 OK")).encode("latin-1")
            conn.sendall(head[:int(query.get("at", "0"))])
        elif path == "/zeros":
            send_answer(conn, "200 OK", [("Content-Type", "text/plain")],
                        b"um\x00dois\r\n\x00\r\ntres\n")
        elif path == "/record":
            if getattr(conn, "sni_name", None):
                lines.append("SNI: " + conn.sni_name)
            body = ("\r\n".join(lines) + "\r\n").encode("latin-1")
            send_answer(conn, "200 OK", [("Content-Type", "application/octet-stream"),
                                         ("Content-Length", str(len(body)))], body)
        else:
            send_answer(conn, "404 Not Found", [("Content-Length", "0")])
    except (OSError, ValueError, ssl.SSLError):
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    loopback.add_arguments(parser)
    args = parser.parse_args()

    listener = loopback.listen(64)
    context = loopback.tls_context(args)
    if context is not None:
        def remember_name(tls_socket, name, _context):
            tls_socket.sni_name = name

        context.sni_callback = remember_name
    lifetime_end = time.time() + args.lifetime

    def accepted(conn):
        if context is not None:
            def secure(raw=conn):
                try:
                    raw.settimeout(10)
                    tls = context.wrap_socket(raw, server_side=True)
                    tls.settimeout(None)
                except (OSError, ssl.SSLError):
                    raw.close()
                    return
                handle(tls, args.root, lifetime_end)
            threading.Thread(target=secure, daemon=True).start()
        else:
            threading.Thread(target=handle, args=(conn, args.root, lifetime_end), daemon=True).start()

    loopback.serve(listener, args.lifetime, accepted)


if __name__ == "__main__":
    main()
