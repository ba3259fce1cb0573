#!/usr/bin/env bash
# The configure step's check of the key built into the program: it takes the
# maker's public key and stops, with a message, on a file that holds a
# private key or anything but one public key. The keys are made here.
#   tests/build/update_key_test.sh
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILURES=0

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out "$WORK/private.pem" 2>/dev/null
openssl pkey -in "$WORK/private.pem" -pubout -out "$WORK/public.pem"
openssl pkey -in "$WORK/private.pem" -traditional -out "$WORK/rsa_private.pem"
cat "$WORK/public.pem" "$WORK/private.pem" >"$WORK/public_then_private.pem"
cat "$WORK/public.pem" "$WORK/public.pem" >"$WORK/two_public.pem"
sed '2s/^./)qxkey"/' "$WORK/public.pem" >"$WORK/not_base64.pem"
printf '' >"$WORK/empty.pem"

# file, expected outcome (0 accepted, 1 refused), words the refusal must hold
while read -r file expected words; do
  out=$(cmake -DQX_UPDATE_KEY="$file" -P "$ROOT/cmake/update_key.cmake" 2>&1)
  rc=$?
  [ "$rc" != 0 ] && rc=1
  if [ "$rc" != "$expected" ]; then
    echo "FAILED: $file: exit $rc, expected $expected"$'\n'"$out"; FAILURES=$((FAILURES + 1))
  elif [ -n "$words" ] && ! grep -q "$words" <<<"$(tr -s ' \n' ' ' <<<"$out")"; then
    echo "FAILED: $file: the refusal does not say \"$words\""$'\n'"$out"; FAILURES=$((FAILURES + 1))
  else
    echo "ok: $(basename "$file") -> $expected"
  fi
done <<EOF2
$ROOT/update/keys/maker_update_key.pem 0
$WORK/public.pem 0
$WORK/private.pem 1 holds a private key
$WORK/rsa_private.pem 1 holds a private key
$WORK/public_then_private.pem 1 holds a private key
$WORK/two_public.pem 1 exactly one
$WORK/not_base64.pem 1 not a PEM public key
$WORK/empty.pem 1 exactly one
$WORK/missing.pem 1 is no file
EOF2

# The tree holds no private key: no PEM private-key block followed by a line
# of key material.
while read -r k; do
  if grep -A1 -E -- "-----BEGIN ([A-Z]+ )*PRIVATE KEY-----$" "$k" | grep -qE '^[A-Za-z0-9+/=]{60,}$'; then
    echo "FAILED: a private key in the tree: $k"; FAILURES=$((FAILURES + 1))
  fi
done < <(grep -rlIE --exclude-dir=.git --exclude-dir=build -- "PRIVATE KEY-----" "$ROOT")

[ "$FAILURES" = 0 ] && echo "update key check: all passed"
[ "$FAILURES" = 0 ]
