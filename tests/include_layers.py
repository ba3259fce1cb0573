#!/usr/bin/env python3
"""Checks that each top-level folder includes only folders on a lower layer.

Reads every #include "folder/..." of the program's sources, reports each
include that runs uphill or sideways between folders of one layer, and any
circle between folders. Exit status 1 when something is reported."""
import os
import re
import sys

# Lowest first; a folder may include its own layer's members only if listed
# as allowed below, and any folder of a lower layer.
LAYERS = [
    ["base", "fw", "res"],
    ["db", "ui"],
    ["about", "catalog", "scan", "update"],
    ["remedy"],
    ["vault", "report"],
    ["app", "tools", "bench"],
]
LEVEL = {folder: i for i, layer in enumerate(LAYERS) for folder in layer}
# Within the lowest layer the framework may use the shared basics and
# resource ids; nothing in base needs the others.
SAME_LAYER_ALLOWED = {("fw", "base"), ("fw", "res"), ("res", "base")}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]*"', re.M)
SOURCE_ENDINGS = (".h", ".cc", ".rc", ".c")


def edges(root):
    found = {}
    for folder in LEVEL:
        top = os.path.join(root, folder)
        for dirpath, _, files in os.walk(top):
            for name in files:
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    if target in LEVEL and target != folder:
                        found.setdefault((folder, target), []).append(
                            os.path.relpath(path, root))
    return found


def circles(found):
    graph = {}
    for (a, b) in found:
        graph.setdefault(a, set()).add(b)
    seen_cycles = set()
    result = []

    def walk(node, path):
        for nxt in sorted(graph.get(node, ())):
            if nxt in path:
                cycle = path[path.index(nxt):]
                key = frozenset(cycle)
                if key not in seen_cycles:
                    seen_cycles.add(key)
                    result.append(cycle + [nxt])
            elif len(path) < len(LEVEL):
                walk(nxt, path + [nxt])

    for start in sorted(graph):
        walk(start, [start])
    return result


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..")
    found = edges(root)
    problems = 0
    for (a, b), files in sorted(found.items()):
        if LEVEL[b] < LEVEL[a] or (a, b) in SAME_LAYER_ALLOWED:
            continue
        problems += 1
        where = "uphill" if LEVEL[b] > LEVEL[a] else "sideways"
        print(f"{a} -> {b} ({where}): {', '.join(sorted(set(files)))}")
    for cycle in circles(found):
        problems += 1
        print("circle: " + " -> ".join(cycle))
    if problems:
        return 1
    print("include layers: every folder includes only folders below it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
