"""The listening side of the loopback servers of the network tests: a socket on 127.0.0.1
at a free port, TLS when a certificate is given, the port printed on the first line of
standard output, and the end when standard input closes (the test ended) or --lifetime
seconds pass."""
import os
import socket
import ssl
import sys
import threading


def add_arguments(parser):
    """--cert and --key (TLS) and --lifetime."""
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--lifetime", type=float, default=300)


def listen(backlog):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(backlog)
    return listener


def tls_context(args):
    """The server's TLS context, or None without --cert."""
    if not args.cert:
        return None
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    return context


def serve(listener, lifetime, accepted):
    """Prints the port, then gives every connection to accepted(conn) until the end."""
    print(listener.getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    threading.Timer(lifetime, lambda: os._exit(0)).start()
    while True:
        conn, _ = listener.accept()
        accepted(conn)
