#!/usr/bin/env python3
"""Writes the .sip file sip generates the module from: python/sip/Lumitra.sip
with a docstring on every getter and setter of each published property,
taken from the comment above that property in the C++ headers, so that the
Python help says what the C++ header says.

Usage: sip_docstrings.py SIP_IN SIP_OUT LUMITRA_H TCUSTOMCONTROL_H

Fails when a property has no comment, or when the module lacks a getter or
one of the setters of a property (READ/WRITE names, the property's own name
and Set/set + the name)."""
import re
import sys
import textwrap

PROPERTY = re.compile(r"^\s*Q_PROPERTY\(\s*[\w:<>]+\s+(\w+)\s+READ\s+(\w+)(?:\s+WRITE\s+(\w+))?")
COMMENT = re.compile(r"^\s*//\s?(.*)$")
BASE_ENTRY = re.compile(r"^\s{2,}(\w+)\s{2,}(.*)$")


def base_properties(lines):
    """The base class's published properties as the header lists them in
    one comment: '//   Name   text', continued by indented lines."""
    docs, name = {}, None
    inside = False
    for line in lines:
        m = COMMENT.match(line)
        if not m:
            inside = False
            continue
        text = m.group(1)
        if text.startswith("Published properties of the base"):
            inside = True
            continue
        if not inside:
            continue
        entry = BASE_ENTRY.match(text)
        if entry:
            name = entry.group(1)
            docs[name] = [entry.group(2).strip()]
        elif name and text.strip():
            docs[name].append(text.strip())
    return {k: " ".join(v) for k, v in docs.items()}


def properties(lines, base_docs=None):
    """(name, getter, setter, text) of each Q_PROPERTY in a header. A
    property without a comment of its own shares the one above the
    property before it (RotX, RotY, RotZ)."""
    found = []
    pending, last = [], None
    for line in lines:
        m = COMMENT.match(line)
        if m:
            pending.append(m.group(1).strip())
            continue
        p = PROPERTY.match(line)
        if not p:
            # A blank line or code ends a comment and a group of properties.
            pending, last = [], None
            continue
        name, getter, setter = p.groups()
        if base_docs is not None and name in base_docs:
            text = base_docs[name]
        elif pending:
            text = " ".join(pending)
        elif last is not None:
            text = last
        else:
            raise SystemExit(f"sip_docstrings: the property {name} has no comment")
        pending, last = [], text
        found.append((name, getter, setter, text))
    return found


def docstring(name, text):
    body = textwrap.fill(f"{name}: {text}", width=76)
    return f'%Docstring(format="deindented", signature="prepended")\n{body}\n%End\n'


def main(argv):
    sip_in, sip_out, lumitra_h, control_h = argv[1:5]
    with open(lumitra_h, encoding="utf-8") as f:
        own = f.read().splitlines()
    with open(control_h, encoding="utf-8") as f:
        base = f.read().splitlines()
    props = properties(own) + properties(base, base_properties(own))

    # Method name -> the docstring of its property.
    docs = {}
    for name, getter, setter, text in props:
        names = {name, getter}
        if setter:
            names |= {setter, "Set" + name, "set" + name}
        for n in names:
            docs[n] = docstring(name, text)

    with open(sip_in, encoding="utf-8") as f:
        sip = f.read().splitlines(keepends=True)
    declared = set()
    method = re.compile(r"^\s+(?:[\w:<>]+\s+[*&]?)?(\w+)\(.*\)\s*(?:const)?\s*(?:/.*/)?;\s*$")
    out = []
    for line in sip:
        out.append(line)
        m = method.match(line)
        if m and m.group(1) in docs:
            declared.add(m.group(1))
            out.append(docs[m.group(1)])

    missing = sorted(n for n in docs if n not in declared)
    if missing:
        raise SystemExit("sip_docstrings: the module declares no " + ", ".join(missing))
    with open(sip_out, "w", encoding="utf-8") as f:
        f.writelines(out)


if __name__ == "__main__":
    main(sys.argv)
