#!/usr/bin/env python3
"""Writes the .sip file sip generates the module from: python/sip/Lumitra.sip
with the accessors and change signal of each published property of
Lumitra.h that it does not declare itself, copied from the header (so that a
new property of a plain type needs nothing here), and a docstring on every
getter and setter of each published property, taken from the comment above
that property in the C++ headers, so that the Python help says what the C++
header says.

Usage: sip_docstrings.py SIP_IN SIP_OUT LUMITRA_H TCUSTOMCONTROL_H

Fails when a property has no comment, when a member to copy has a type the
module does not know as C++ spells it (declare that one in Lumitra.sip), or
when the module lacks a getter or one of the setters of a property (READ/WRITE
names, the property's own name and Set/set + the name)."""
import re
import sys
import textwrap

PROPERTY = re.compile(r"^\s*Q_PROPERTY\(\s*[\w:<>]+\s+(\w+)\s+READ\s+(\w+)(?:\s+WRITE\s+(\w+))?")
NOTIFY = re.compile(r"\bNOTIFY\s+(\w+)")
# A member declaration or inline definition in the header, body dropped.
MEMBER = re.compile(r"^\s+(?:virtual\s+)?([\w:<>]+(?:\s*[*&])?)\s+(\w+)\((.*?)\)\s*(const)?\s*(?:override\s*)?(?:;|\{.*\})\s*$")
# The types a copied member may use, as sip knows them by these names.
SIP_TYPES = {"void", "bool", "int", "double", "qint16", "QString", "QColor", "QPixmap"}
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


def copied_members(header, sip_lines):
    """The declarations of Lumitra.h's property members that the .sip file
    does not declare: (accessors and slots, signals), as sip lines."""
    declared = set()
    for line in sip_lines:
        m = re.match(r"^\s+(?:[\w:<>]+\s*[*&]?\s+)?(\w+)\(", line)
        if m:
            declared.add(m.group(1))
    wanted, signals = [], []
    for line in header:
        p = PROPERTY.match(line)
        if not p:
            continue
        name, getter, setter = p.groups()
        names = [getter]
        if setter:
            names += [setter, "set" + name]
        wanted += [n for n in names if n not in declared]
        n = NOTIFY.search(line)
        if n and n.group(1) not in declared:
            signals.append(n.group(1))
    members, notices = [], []
    for line in header:
        m = MEMBER.match(line)
        if not m or (m.group(2) not in wanted and m.group(2) not in signals):
            continue
        ret, name, args, const = m.groups()
        types = {re.sub(r"^const\s+", "", re.sub(r"\s*[*&]?\s*\w+$", "", a.strip())) for a in args.split(",") if a.strip()}
        types.add(re.sub(r"\s*[*&]$", "", ret))
        unknown = sorted(t for t in types if t not in SIP_TYPES)
        if unknown:
            raise SystemExit(f"sip_docstrings: {name} uses {', '.join(unknown)}; declare it in Lumitra.sip")
        decl = f"    {ret} {name}({args}){' const' if const else ''};\n"
        (notices if name in signals else members).append(decl)
    return members, notices


def with_copied_members(sip, header):
    """sip with the copied accessors before the class's signals: section
    and the copied signals at the end of it."""
    members, notices = copied_members(header, sip)
    out, in_signals = [], False
    for line in sip:
        if line.startswith("signals:"):
            out += members
            in_signals = True
        elif in_signals and line.startswith("};"):
            out += notices
            in_signals = False
        out.append(line)
    return out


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
        sip = with_copied_members(f.read().splitlines(keepends=True), own)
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
