#!/usr/bin/env python3
"""TRAZDAREDE against a real web server (lighttpd from Debian) on loopback, over HTTP and
HTTPS with a test certificate authority: a static file, a chunked answer from a CGI that
streams, a redirect chain, a resume with Range, a 404 and a 500. Every stored file is
compared (sha256) with the original and with what curl stores from the same address.

    real_server_test.py ROTEIRAL

Skips (77) when lighttpd or curl is not installed (scripts/install-deps.sh installs them).
"""
import hashlib
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

STREAM_CGI = r'''#!/usr/bin/env python3
# Streams a body without a length, in pieces with pauses, so the server sends chunks.
import random
import sys
import time
out = sys.stdout.buffer
out.write(b"Content-Type: application/octet-stream\r\n\r\n")
out.flush()
rng = random.Random(31)
for piece in range(40):
    out.write(bytes(rng.getrandbits(8) for _ in range(7919 + piece)))
    out.flush()
    if piece % 8 == 0:
        time.sleep(0.02)
'''

FAIL_CGI = r'''#!/usr/bin/env python3
import sys
sys.stdout.write("Status: 500 Internal Server Error\r\nContent-Type: text/plain\r\n\r\nfalhou\r\n")
'''


def stream_bytes():
    import random
    rng = random.Random(31)
    return b"".join(bytes(rng.getrandbits(8) for _ in range(7919 + piece)) for piece in range(40))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def sha(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main():
    roteiral = sys.argv[1]
    for tool in ("lighttpd", "curl", "openssl"):
        if shutil.which(tool) is None and not os.path.exists("/usr/sbin/" + tool):
            print("SKIP: %s is not installed (scripts/install-deps.sh installs it)" % tool)
            return 77
    lighttpd = shutil.which("lighttpd") or "/usr/sbin/lighttpd"
    work = tempfile.mkdtemp(prefix="orvalo-real-server-")
    server = None
    failures = []
    try:
        certs = os.path.join(work, "certs")
        subprocess.run(["bash", os.path.join(HERE, "make_certs.sh"), certs], check=True)
        root = os.path.join(work, "www")
        os.makedirs(root)
        original = os.urandom(3 * 1024 * 1024 + 123)
        with open(os.path.join(root, "grande.bin"), "wb") as f:
            f.write(original)
        for name, text in (("fluxo.py", STREAM_CGI), ("falha.py", FAIL_CGI)):
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        plain, secure = free_port(), free_port()
        conf = os.path.join(work, "lighttpd.conf")
        with open(conf, "w") as f:
            f.write("""
server.document-root = "%(root)s"
server.bind = "127.0.0.1"
server.port = %(plain)d
server.errorlog = "%(work)s/error.log"
server.modules += ("mod_redirect", "mod_cgi", "mod_openssl")
server.stream-response-body = 2
mimetype.assign = (".bin" => "application/octet-stream")
cgi.assign = (".py" => "/usr/bin/python3")
url.redirect = ("^/volta1$" => "/volta2", "^/volta2$" => "/volta3", "^/volta3$" => "/grande.bin")
$SERVER["socket"] == "127.0.0.1:%(secure)d" {
  ssl.engine = "enable"
  ssl.pemfile = "%(certs)s/good.pem"
  ssl.privkey = "%(certs)s/good.key"
}
""" % {"root": root, "plain": plain, "secure": secure, "work": work, "certs": certs})
        server = subprocess.Popen([lighttpd, "-D", "-f", conf], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", secure), timeout=0.2).close()
                break
            except OSError:
                time.sleep(0.05)
        else:
            print("lighttpd did not start:", server.stderr.read().decode(errors="replace"))
            return 1

        env = dict(os.environ, ORVALO_DISPLAY="headless", ORVALO_AUDIO="null", ORVALO_KEYS="",
                   ORVALO_HOME=os.path.join(work, "home"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"),
                   SSL_CERT_FILE=os.path.join(certs, "ca.pem"),
                   SSL_CERT_DIR=os.path.join(certs, "none"))
        want_stream = hashlib.sha256(stream_bytes()).hexdigest()
        want_static = hashlib.sha256(original).hexdigest()
        # name, path, expected sha256 (None: the download fails), bytes already stored
        cases = [
            ("estatico", "/grande.bin", want_static, 0),
            ("pedacos", "/fluxo.py", want_stream, 0),
            ("redirecoes", "/volta1", want_static, 0),
            ("retomada", "/grande.bin", want_static, 1000003),
            ("inexistente", "/nada.bin", None, 0),
            ("erro", "/falha.py", None, 0),
        ]
        for scheme, host, port in (("http", "127.0.0.1", plain), ("https", "localhost", secure)):
            for name, path, want, stored in cases:
                label = "%s %s" % (scheme, name)
                url = "%s://%s:%d%s" % (scheme, host, port, path)
                ours = os.path.join(work, "%s-%s.nosso" % (scheme, name))
                theirs = os.path.join(work, "%s-%s.curl" % (scheme, name))
                for target in (ours, theirs):
                    if stored:
                        with open(target, "wb") as f:
                            f.write(original[:stored])
                script = os.path.join(work, "baixa.rot")
                with open(script, "wb") as f:
                    f.write(('TRAZDAREDE "%s" "%s" "0" "teste" "" r\r\nESCREVE "baixado " r\r\n'
                             % (url, ours)).encode("latin-1"))
                screen = os.path.join(work, "screen.out")
                run = subprocess.run([roteiral, script], env=dict(env, ORVALO_SCREEN=screen),
                                     cwd=work, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, timeout=120)
                with open(screen, encoding="utf-8", errors="replace") as f:
                    shown = f.read()
                headers = os.path.join(work, "headers")
                curl = subprocess.run(["curl", "-sfL", "--http1.1", "--cacert", os.path.join(certs, "ca.pem"),
                                       "-D", headers, "-o", theirs]
                                      + (["-C", "-"] if stored else []) + [url],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if want is None:
                    if run.returncode == 0 or "baixado" in shown:
                        failures.append("%s: the download did not fail" % label)
                    if curl.returncode == 0:
                        failures.append("%s: curl did not fail either" % label)
                    if os.path.exists(ours):
                        failures.append("%s: a file was stored" % label)
                    print("%-22s failed, as curl does" % label)
                    continue
                if run.returncode != 0 or "baixado 0" not in shown:
                    failures.append("%s: the download failed (status %d): %s %s"
                                    % (label, run.returncode, shown.strip()[:200],
                                       run.stderr.decode(errors="replace")[:200]))
                if sha(ours) != want:
                    failures.append("%s: stored bytes differ from the original" % label)
                if sha(theirs) != want or sha(ours) != sha(theirs):
                    failures.append("%s: stored bytes differ from curl's" % label)
                if name == "pedacos":
                    with open(headers, encoding="latin-1") as f:
                        if "transfer-encoding: chunked" not in f.read().lower():
                            failures.append("%s: the server did not send chunks" % label)
                print("%-22s ok: %s" % (label, sha(ours)[:16]) if sha(ours) == want
                      else "%-22s FAILED" % label)
    finally:
        if server is not None:
            server.terminate()
            server.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
