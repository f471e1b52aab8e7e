#!/usr/bin/env python3
"""A line peer on 127.0.0.1 for the channel tests, plain or TLS, that records what arrives.

Prints its port on the first line of standard output, then serves until standard input
closes (the test ended) or --lifetime seconds pass.

For connection number K (1, 2, ... in the order they are accepted) it writes, in --log:
  raw-K    every byte that came over the socket, as it came (TLS records included)
  clear-K  the bytes the peer could read: the same as raw-K without TLS, the decrypted
           text with TLS (a peer that stops understanding keeps only raw-K growing)
With --send FILE it sends the file's bytes once the connection (and its handshake) is up.
With --hold S it closes each connection S seconds after accepting it; otherwise it keeps
it until the client closes. TLS ends here without a closing alert, as many servers do.
"""
import argparse
import itertools
import os
import socket
import ssl
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loopback  # noqa: E402


def serve(conn, number, args, context):
    raw_log = open(os.path.join(args.log, "raw-%d" % number), "ab", buffering=0)
    clear_log = open(os.path.join(args.log, "clear-%d" % number), "ab", buffering=0)
    payload = b""
    if args.send:
        with open(args.send, "rb") as f:
            payload = f.read()
    if args.hold:
        threading.Timer(args.hold, lambda: conn.shutdown(socket.SHUT_RDWR)).start()
    try:
        if context is None:
            if payload:
                conn.sendall(payload)
            while True:
                data = conn.recv(65536)
                if not data:
                    break
                raw_log.write(data)
                clear_log.write(data)
            return
        incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        tls = context.wrap_bio(incoming, outgoing, server_side=True)

        def flush():
            data = outgoing.read()
            if data:
                conn.sendall(data)

        def take():
            data = conn.recv(65536)
            if not data:
                return False
            raw_log.write(data)
            incoming.write(data)
            return True

        while True:
            try:
                tls.do_handshake()
                break
            except ssl.SSLWantReadError:
                flush()
                if not take():
                    return
        flush()
        if payload:
            tls.write(payload)
            flush()
        understood = True
        while True:
            if understood:
                try:
                    data = tls.read(65536)
                    if not data:
                        understood = False
                        continue
                    clear_log.write(data)
                    continue
                except ssl.SSLWantReadError:
                    flush()
                except ssl.SSLError:
                    # Bytes that are not TLS: from here on they are only recorded raw.
                    understood = False
            if not take():
                break
    except OSError:
        pass
    finally:
        raw_log.close()
        clear_log.close()
        try:
            conn.close()
        except OSError:
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--send")
    parser.add_argument("--hold", type=float, default=0)
    loopback.add_arguments(parser)
    args = parser.parse_args()

    listener = loopback.listen(16)
    context = loopback.tls_context(args)
    numbers = itertools.count(1)

    def accepted(conn):
        threading.Thread(target=serve, args=(conn, next(numbers), args, context),
                         daemon=True).start()

    loopback.serve(listener, args.lifetime, accepted)


if __name__ == "__main__":
    main()
