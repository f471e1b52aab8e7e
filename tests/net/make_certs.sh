#!/usr/bin/env bash
# Makes a test certificate authority and server certificates in the folder $1:
#   ca.pem            the authority the tests trust (SSL_CERT_FILE)
#   good.pem/.key     localhost and 127.0.0.1, signed by the authority
#   expired.pem/.key  the same names, signed, but expired
#   wrong.pem/.key    signed, for another host name only
#   untrusted.pem/.key  localhost, signed by an authority nobody trusts
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
quiet() { "$@" >/dev/null 2>&1; }

quiet openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days 30 \
  -subj "/CN=Orvalo Test CA"
quiet openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout other-ca.key -out other-ca.pem -days 30 \
  -subj "/CN=Orvalo Other CA"

issue() {  # name days altnames authority
  local name=$1 days=$2 names=$3 authority=$4
  quiet openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=$name"
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\n' "$names" > "$name.ext"
  quiet openssl x509 -req -in "$name.csr" -CA "$authority.pem" -CAkey "$authority.key" \
    -CAcreateserial -out "$name.pem" -days "$days" -extfile "$name.ext"
}
issue good 30 "DNS:localhost,IP:127.0.0.1" ca
issue expired -1 "DNS:localhost,IP:127.0.0.1" ca
issue wrong 30 "DNS:other.example" ca
issue untrusted 30 "DNS:localhost,IP:127.0.0.1" other-ca
