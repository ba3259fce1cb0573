#!/usr/bin/env bash
# Scan benchmark: quellix-scan against baselines measured in the same run.
#   bench/scan_bench.sh NATIVE_BIN [WIN32_BIN]
# (build folders serve as well: their bin/ is taken). NATIVE_BIN holds a native
# (preferably unsanitized Release) quellix-scan, quellix-db and
# walk_md5_baseline; WIN32_BIN, when given, holds quellix-scan.exe and
# walk_md5_baseline.exe, which then run under Wine in that build's prefix.
# N is the number of processors; the scan reads files on N threads by default.
#  1. native: quellix-scan --drive C=TREE --folder C: against
#     find TREE -type f -size -3000001c -print0 | xargs -0 -P N md5sum
#     (and the scan on one thread against one md5sum, as before)
#  2. clamscan with the same files' MD5 signatures, when clamscan is installed
#  3. Wine: quellix-scan.exe against walk_md5_baseline.exe --threads N on the
#     same tree, and against quellix-scan.exe --threads 1
#  4. a database without file checksums, natively and under Wine: the scan
#     against walk_md5_baseline --no-md5, a bare walk that reads no file
#  5. Wine: a whole-hive registry walk (the Deep roots), keys and values per second
# The tree (20,000 files, sizes under, at and over the 3,000,000-byte limit)
# is generated once in /tmp and reused.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin_folder() { if [ -d "$1/bin" ]; then (cd "$1/bin" && pwd); else (cd "$1" && pwd); fi; }
NATIVE=$(bin_folder "${1:?usage: scan_bench.sh NATIVE_BIN [WIN32_BIN]}")
WIN=${2:+$(bin_folder "$2")}
TREE=${QX_BENCH_TREE:-/tmp/qxbench-tree}
WORK=$(mktemp -d /tmp/qxbench-work.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
RUNS=${QX_BENCH_RUNS:-3}

if [ ! -f "$TREE.done" ]; then
  echo "generating $TREE" >&2
  rm -rf "$TREE"
  python3 - "$TREE" <<'EOF'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(20061)
for i in range(20000):
    folder = os.path.join(root, "d%02d" % (i // 1000), "s%d" % ((i // 100) % 10))
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "f%05d.%s" % (i, ("exe", "dll", "txt", "dat")[i % 4]))
    if i % 500 == 0:       # over the limit: never read
        with open(path, "wb") as f:
            f.truncate(3000001 + rnd.randrange(2000000))
        continue
    size = 3000000 if i % 500 == 1 else rnd.randrange(16000)
    with open(path, "wb") as f:
        f.write(rnd.randbytes(size))
EOF
  touch "$TREE.done"
fi
files=$(find "$TREE" -type f | wc -l)
bytes=$(du -sb "$TREE" | cut -f1)
echo "tree: $TREE, $files files, $((bytes / 1000000)) MB"

# Best of RUNS wall-clock seconds of a command (after one warm-up run); with
# QUICK=1, of at least 10 runs, for commands that take a few hundredths of a
# second and so are at the mercy of any other work on the machine.
best() {
  "$@" >/dev/null 2>&1 || true
  local best="" t0 t1 t runs=$RUNS
  [ -n "${QUICK:-}" ] && [ "$runs" -lt 10 ] && runs=10
  for _ in $(seq "$runs"); do
    t0=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    t1=$EPOCHREALTIME
    t=$(python3 -c "print(f'{$t1 - $t0:.3f}')")
    if [ -z "$best" ] || python3 -c "import sys; sys.exit(0 if $t < $best else 1)"; then best=$t; fi
  done
  echo "$best"
}
ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }
N=$(nproc)
echo "processors: $N; load: $(cut -d' ' -f1-3 /proc/loadavg)"

# A small database: a few names and checksums of the tree, so lookups hit.
python3 - "$TREE" "$WORK/db.json" <<'EOF'
import hashlib, json, os, sys
root, out = sys.argv[1], sys.argv[2]
sums, sizes = [], []
for i in (7, 1234, 19999):
    p = os.path.join(root, "d%02d" % (i // 1000), "s%d" % ((i // 100) % 10))
    name = [n for n in os.listdir(p) if n.startswith("f%05d." % i)][0]
    data = open(os.path.join(p, name), "rb").read()
    sums.append(hashlib.md5(data).hexdigest())
    sizes.append(len(data))
json.dump({"threats": [{"name": "Bench", "level": 2}],
           "sections": {"files": {"checksums": [{"md5": s, "threat": 0} for s in sums],
                                  "items": [{"path": "f00042.exe", "threat": 0},
                                            {"path": "\\s3\\f12303.exe", "threat": 0}]},
                        "folders": {"checksums": [], "items": [{"path": "S7", "threat": 0}]}}},
          open(out, "w"))
# clamscan's MD5 signatures of the same three files: md5:size:name.
with open(out.replace("db.json", "bench.hdb"), "w") as f:
    for i, s in enumerate(sums):
        f.write("%s:%d:Bench.%d\n" % (s, sizes[i], i))
# The same names without any checksum: no file needs to be read.
db = json.load(open(out))
db["sections"]["files"]["checksums"] = []
json.dump(db, open(out.replace("db.json", "plain.json"), "w"))
EOF
"$NATIVE/quellix-db" build "$WORK/db.json" "$WORK/vizuz.dat"
"$NATIVE/quellix-db" build "$WORK/plain.json" "$WORK/plain.dat"

echo "== native"
"$NATIVE/quellix-scan" --db "$WORK/vizuz.dat" --drive "C=$TREE" --folder C: | grep -E '^(findings|totalScanned|filesProcessed)' || true
t_scan=$(best "$NATIVE/quellix-scan" --db "$WORK/vizuz.dat" --drive "C=$TREE" --folder C:)
t_md5=$(best bash -c "find '$TREE' -type f -size -3000001c -print0 | xargs -0 -P $N md5sum")
echo "quellix-scan ${t_scan}s, find|xargs -P $N md5sum ${t_md5}s: ratio $(ratio "$t_scan" "$t_md5") (goal <= 1.15)"
t_scan1=$(best "$NATIVE/quellix-scan" --db "$WORK/vizuz.dat" --drive "C=$TREE" --folder C: --threads 1)
t_md51=$(best bash -c "find '$TREE' -type f -size -3000001c -print0 | xargs -0 md5sum")
echo "quellix-scan --threads 1 ${t_scan1}s, find|xargs md5sum ${t_md51}s: ratio $(ratio "$t_scan1" "$t_md51");" \
  "the scan on $N threads against one: $(ratio "$t_scan" "$t_scan1")"
if [ -x "$NATIVE/walk_md5_baseline" ]; then
  t_walk=$(best "$NATIVE/walk_md5_baseline" --threads "$N" "$TREE")
  echo "walk_md5_baseline --threads $N ${t_walk}s: ratio $(ratio "$t_scan" "$t_walk")"
  t_plain=$(QUICK=1 best "$NATIVE/quellix-scan" --db "$WORK/plain.dat" --drive "C=$TREE" --folder C:)
  t_bare=$(QUICK=1 best "$NATIVE/walk_md5_baseline" --no-md5 "$TREE")
  echo "without file checksums: quellix-scan ${t_plain}s, bare walk ${t_bare}s: ratio $(ratio "$t_plain" "$t_bare") (goal <= 1.2)"
fi

if command -v clamscan >/dev/null; then
  clamscan --no-summary -r -i -d "$WORK/bench.hdb" --max-filesize=3000000 "$TREE" | head -3 || true
  t_clam=$(best clamscan --no-summary -r -d "$WORK/bench.hdb" --max-filesize=3000000 "$TREE")
  echo "clamscan (MD5 signatures) ${t_clam}s: ratio $(ratio "$t_scan" "$t_clam")"
else
  echo "clamscan: not installed, no comparison"
fi

if [ -n "$WIN" ] && command -v wine >/dev/null; then
  source "$ROOT/tests/wine/testbed.sh"
  testbed_env "$(dirname "$WIN")"
  [ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1 || true; wineserver -w; }
  wineserver -p >/dev/null 2>&1 || true
  # The first Wine process starts the prefix's services, which keep its
  # standard handles: give them none of ours.
  wine "$WIN/quellix-scan.exe" --help >/dev/null 2>&1 </dev/null || true
  wtree="Z:${TREE//\//\\}"
  wdb="Z:${WORK//\//\\}\\vizuz.dat"
  echo "== Wine"
  wine "$WIN/quellix-scan.exe" --db "$wdb" --folder "$wtree" | grep -E '^(findings|totalScanned|filesProcessed)' || true
  t_wscan=$(best wine "$WIN/quellix-scan.exe" --db "$wdb" --folder "$wtree")
  t_wbase=$(best wine "$WIN/walk_md5_baseline.exe" --threads "$N" "$wtree")
  echo "quellix-scan.exe ${t_wscan}s, walk_md5_baseline.exe --threads $N ${t_wbase}s: ratio $(ratio "$t_wscan" "$t_wbase") (goal <= 1.15)"
  t_wscan1=$(best wine "$WIN/quellix-scan.exe" --db "$wdb" --folder "$wtree" --threads 1)
  echo "quellix-scan.exe --threads 1 ${t_wscan1}s: the scan on $N threads against one: $(ratio "$t_wscan" "$t_wscan1") (goal <= 0.6 on two cores)"
  t_wbase1=$(best wine "$WIN/walk_md5_baseline.exe" "$wtree")
  echo "walk_md5_baseline.exe on one thread ${t_wbase1}s: ratio of the one-thread scan $(ratio "$t_wscan1" "$t_wbase1")"
  wplain="Z:${WORK//\//\\}\\plain.dat"
  t_wplain=$(QUICK=1 best wine "$WIN/quellix-scan.exe" --db "$wplain" --folder "$wtree")
  t_wbare=$(QUICK=1 best wine "$WIN/walk_md5_baseline.exe" --no-md5 "$wtree")
  echo "without file checksums: quellix-scan.exe ${t_wplain}s, bare walk ${t_wbare}s: ratio $(ratio "$t_wplain" "$t_wbare") (goal <= 1.2)"
  # Each program's start on an empty folder (the scan loads the codec
  # libraries and the database), to tell the walks from the starts.
  mkdir -p "$WORK/empty"
  wempty="Z:${WORK//\//\\}\\empty"
  s_scan=$(QUICK=1 best wine "$WIN/quellix-scan.exe" --db "$wplain" --folder "$wempty")
  s_bare=$(QUICK=1 best wine "$WIN/walk_md5_baseline.exe" --no-md5 "$wempty")
  echo "  starts: ${s_scan}s and ${s_bare}s; the walks alone: ratio" \
    "$(python3 -c "print(f'{($t_wplain - $s_scan) / max($t_wbare - $s_bare, 0.001):.2f}')")"

  roots=(--registry HKEY_CURRENT_USER --registry HKEY_LOCAL_MACHINE --registry HKEY_CLASSES_ROOT)
  t0=$EPOCHREALTIME
  keys=$(wine "$WIN/quellix-scan.exe" --db "$wdb" "${roots[@]}" | sed -n 's/^keysProcessed: //p')
  t1=$EPOCHREALTIME
  python3 -c "t = $t1 - $t0; print(f'registry walk of the Deep hives: $keys keys and values in {t:.2f}s, {$keys / t:.0f} per second')"
  wineserver -k >/dev/null 2>&1 || true
fi
