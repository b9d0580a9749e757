#!/usr/bin/env python3
"""Copies the type hints sip wrote for the extension module _Lumitra into
the package as its __init__.pyi (the package gives the module's names),
adding what the module's initialisation publishes besides sip's classes
(PublishEnumMembers in sip/Lumitra.sip): each enumeration member as an
attribute of its enclosing scope, and TLumitra.TThreadPriority.

Usage: pyi_aliases.py SIP_PYI OUT_PYI"""
import ast
import sys

# Scope -> its enumerations whose members it publishes; the same table as
# PublishEnumMembers.
PUBLISHED = {"LumitraHost": ["TThreadPriority"], "TLumitra": ["TClockStyle", "THourStyle"]}
EXTRA = {"TLumitra": ["TThreadPriority = LumitraHost.TThreadPriority"]}


def main(argv):
    sip_pyi, out_pyi = argv[1:3]
    with open(sip_pyi, encoding="utf-8") as f:
        text = f.read().replace("stub file for the _Lumitra module", "stub file for the Lumitra package", 1)
    lines = text.splitlines(keepends=True)
    tree = ast.parse(text)
    inserts = {}
    for node in tree.body:
        if not isinstance(node, ast.ClassDef) or node.name not in PUBLISHED:
            continue
        added = list(EXTRA.get(node.name, []))
        for enum in node.body:
            if isinstance(enum, ast.ClassDef) and enum.name in PUBLISHED[node.name]:
                for member in enum.body:
                    if isinstance(member, ast.Assign):
                        name = member.targets[0].id
                        added.append(f"{name}: typing.ClassVar[{node.name}.{enum.name}]")
        missing = set(PUBLISHED[node.name]) - {e.name for e in node.body if isinstance(e, ast.ClassDef)}
        if missing:
            raise SystemExit(f"pyi_aliases: {node.name} has no {', '.join(sorted(missing))}")
        # After the class line, before its first member.
        inserts[node.body[0].lineno - 1] = "".join(f"    {a}\n" for a in added) + "\n"
    if set(PUBLISHED) - {n.name for n in tree.body if isinstance(n, ast.ClassDef)}:
        raise SystemExit("pyi_aliases: a published scope is missing from " + sip_pyi)
    out = []
    for i, line in enumerate(lines):
        out.append(inserts.get(i, ""))
        out.append(line)
    with open(out_pyi, "w", encoding="utf-8") as f:
        f.writelines(out)


if __name__ == "__main__":
    main(sys.argv)
