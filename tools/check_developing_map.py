#!/usr/bin/env python3
"""Checks that the stops of the developer's map still stand in the tree.

DEVELOPING.md names places in the code as `path:function`: a file of the
tree and a function it defines (`src/driver/varnstart.cpp:varnstart`), or a
member of a class defined in it (`src/project/project_run.cpp:Project::run`).
A stop stands when the file exists and defines that function:

- `Class::member`: a definition whose written name is `Class::member(`, at
  namespace level (out of the class, as in a .cpp file), or `member(` with a
  body inside the class `Class` itself (nested classes as `Outer::Inner::member`);
- a plain name: a free function defined at namespace level, in a named or an
  anonymous namespace or in none; a function of a named namespace may also
  be written with its namespace (`grouping::runGroupSearch`).

A definition has its body (or `= default` / `= delete`) after its parameter
list: a declaration, a call or a text in a comment or a string (such as a
report's place "Project::run()") is no definition. Names brought in by
`using Alias = Name;` count under both names.

Prints one line per stale stop (the map's line, the stop and what is wrong)
and exits 1 when there is any, or when the map names no stop at all; prints
nothing and exits 0 otherwise; exits 2 when the map cannot be read.

Usage: tools/check_developing_map.py [map [tree-root]]
       (default: DEVELOPING.md in the tree root, the folder above tools/)
"""
import os
import re
import sys

# A stop: a relative path of a source file, a colon, a (qualified) name.
STOP = re.compile(
    r"(?<![\w./-])((?:[\w-]+/)*[\w.-]+\.(?:cpp|cc|c|h|hpp|inc)):((?:[A-Za-z_]\w*::)*~?[A-Za-z_]\w*)"
)
CLASS_KEYS = {"class", "struct", "union"}
TRANSPARENT_KEYS = {"namespace", "extern"}
QUALIFIERS = {"const", "noexcept", "override", "final", "volatile", "&", "&&", "mutable"}


def strip_code(text):
    """The text with comments, string and character literals and
    preprocessor lines replaced by blanks (line ends kept)."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            # A directive, with its continued lines.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "\n":
            out.append(c)
            at_line_start = True
            i += 1
            continue
        if c in " \t\r":
            out.append(c)
            i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = text.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        if c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum() and i + 1 < n
                                          and text[i + 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
            continue
        out.append(c)
        i += 1
    return "".join(out)


def tokens(code):
    return re.findall(r"[A-Za-z_]\w*|::|&&|->|\d[\w.']*|\S", code)


def name_before(head, k):
    """The qualified name whose last token stands at head[k] ("" if none)."""
    if k < 0 or not re.match(r"[A-Za-z_]\w*$", head[k]):
        return ""
    parts = [head[k]]
    if k >= 1 and head[k - 1] == "~":
        parts[0] = "~" + parts[0]
        k -= 1
    while k >= 2 and head[k - 1] == "::":
        j = k - 2
        if head[j] == ">":
            # A class template's arguments: Name<T>::member.
            depth = 0
            while j >= 0:
                depth += {">": 1, "<": -1}.get(head[j], 0)
                if depth == 0:
                    break
                j -= 1
            j -= 1
        if j < 0 or not re.match(r"[A-Za-z_]\w*$", head[j]):
            break
        parts.insert(0, head[j])
        k = j
    return "::".join(parts)


def function_of(head, is_body):
    """The name a head defines when it is a function's head: `name (...)`
    followed by its body (is_body) or by `= default` / `= delete`."""
    depth = 0
    angle = 0
    first = -1
    for k, t in enumerate(head):
        if t == "<" and k > 0 and head[k - 1] != "operator" and depth == 0:
            angle += 1
        elif t == ">" and angle > 0 and depth == 0:
            angle -= 1
        elif t == "(":
            if depth == 0 and angle == 0 and first < 0:
                first = k
            depth += 1
        elif t == ")":
            depth -= 1
    if first < 0:
        return ""
    if first >= 1 and head[first - 1] == "operator":
        return ""
    name = name_before(head, first - 1)
    if not name:
        return ""
    # The end of the parameter list.
    depth = 0
    k = first
    while k < len(head):
        if head[k] == "(":
            depth += 1
        elif head[k] == ")":
            depth -= 1
            if depth == 0:
                break
        k += 1
    rest = head[k + 1:]
    while rest and (rest[0] in QUALIFIERS or rest[0] == "throw"):
        rest = rest[1:]
    if is_body:
        # After the parameters: nothing, a trailing return type, a
        # constructor's initializers or a try block, never an operator.
        return name if not rest or rest[0] in ("->", ":", "try") else ""
    return name if len(rest) == 2 and rest[0] == "=" and rest[1] in ("default", "delete") else ""


def scope_of(head):
    """What a brace after `head` opens: ("ns", name), ("class", name) or
    ("other", "")."""
    words = [t for t in head if re.match(r"[A-Za-z_]\w*$", t)]
    if words and words[0] in TRANSPARENT_KEYS:
        return ("ns", words[1] if words[0] == "namespace" and len(words) > 1 else "")
    k = 0
    if head and head[0] == "template":
        # Skip the template's parameter list.
        depth = 0
        for k, t in enumerate(head):
            if t == "<":
                depth += 1
            elif t == ">":
                depth -= 1
                if depth == 0:
                    k += 1
                    break
    if k < len(head) and head[k] in CLASS_KEYS and "(" not in head and "=" not in head:
        for t in head[k + 1:]:
            if re.match(r"[A-Za-z_]\w*$", t) and t not in ("final", "alignas"):
                return ("class", t)
    return ("other", "")


def definitions(code):
    """Every name the code defines a function under."""
    names = set()
    # The scopes open at the current point: ("ns" | "class" | "other", name).
    stack = []
    head = []
    paren = 0

    def record(name):
        if any(s[0] == "other" for s in stack):
            return
        classes = [s[1] for s in stack if s[0] == "class"]
        spaces = [s[1] for s in stack if s[0] == "ns" and s[1]]
        if classes:
            names.add("::".join(classes + [name]))
            return
        names.add(name)
        if spaces:
            names.add("::".join(spaces + [name]))

    for t in tokens(code):
        if t == "(":
            paren += 1
        elif t == ")":
            paren = max(0, paren - 1)
        if paren > 0 or t not in ("{", "}", ";"):
            head.append(t)
            continue
        if t == "{":
            kind = scope_of(head)
            if kind[0] == "other":
                name = function_of(head, True)
                if name:
                    record(name)
            stack.append(kind)
        elif t == "}":
            if stack:
                stack.pop()
        else:
            name = function_of(head, False)
            if name:
                record(name)
        head = []
    return names


def aliases(code):
    """`using Alias = Name;` pairs of the code."""
    return {a: b for a, b in re.findall(r"\busing\s+([A-Za-z_]\w*)\s*=\s*((?:[A-Za-z_]\w*::)*[A-Za-z_]\w*)\s*;", code)}


def defined_names(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        code = strip_code(f.read())
    names = definitions(code)
    for alias, real in aliases(code).items():
        for name in list(names):
            if name == alias or name.startswith(alias + "::"):
                names.add(real + name[len(alias):])
    return names


def stale_stops(map_path, root):
    """(line, stop, fault) for every stop of the map that does not stand,
    and the number of stops."""
    with open(map_path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    cache = {}
    faults = []
    count = 0
    for line_no, line in enumerate(lines, 1):
        for m in STOP.finditer(line):
            count += 1
            path, name = m.group(1), m.group(2)
            full = os.path.join(root, path)
            if not os.path.isfile(full):
                faults.append((line_no, m.group(0), "no such file"))
                continue
            if full not in cache:
                cache[full] = defined_names(full)
            if name not in cache[full]:
                faults.append((line_no, m.group(0), "the file defines no " + name))
    return faults, count


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    map_path = os.path.join(root, "DEVELOPING.md")
    if len(argv) >= 1:
        map_path = argv[0]
    if len(argv) >= 2:
        root = argv[1]
    try:
        faults, count = stale_stops(map_path, root)
    except OSError as e:
        print(f"check_developing_map: cannot read the map: {e}", file=sys.stderr)
        return 2
    label = os.path.relpath(map_path, root) if os.path.isabs(map_path) else map_path
    for line_no, stop, fault in faults:
        print(f"{label}:{line_no}: stale stop {stop}: {fault}")
    if count == 0:
        print(f"{label}: the map names no stop `path:function`")
        return 1
    if faults:
        print(f"check_developing_map: {len(faults)} stale stop(s) in {label}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
