#!/usr/bin/env python3
"""Checks the built manual against the game: manual_check.py INDEX.html CONFIG.cpp SRC_DIR

- every local link resolves: "#name" to an id of the page, a relative file to a file beside it
  (and its "#name" to an id there);
- the settings it names (data-setting="Section/Key", data-default) are exactly the keys the
  config reader reads, with the defaults it uses. The key list comes from the reader's source,
  so a key added there and not documented fails here. The defaults come from the GameConfig
  definition, found by following the reader's own includes under SRC_DIR.
"""
import html.parser
import os
import re
import sys
import urllib.parse


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids, self.links, self.settings = set(), [], {}

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            if a["id"] in self.ids:
                fail(f"id {a['id']} given twice")
            self.ids.add(a["id"])
        if tag == "a" and "href" in a:
            self.links.append(a["href"])
        if "data-setting" in a:
            for name in a["data-setting"].split():
                self.settings[name] = int(a.get("data-default", "x"))


class Problem(Exception):
    pass


def fail(message):
    raise Problem(message)


def read_page(path, text=None):
    page = Page()
    if text is None:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    page.feed(text)
    page.text = text
    return page


def check_links(path, page):
    base = os.path.dirname(path)
    for href in page.links:
        parts = urllib.parse.urlsplit(href)
        if parts.scheme or parts.netloc:
            continue  # not a file of ours
        target = urllib.parse.unquote(parts.path)
        ids = page.ids
        if target:
            file = os.path.normpath(os.path.join(base, target))
            if not os.path.isfile(file):
                fail(f"link {href}: no file {file}")
            ids = read_page(file).ids if file.endswith(".html") else None
        if parts.fragment and (ids is None or parts.fragment not in ids):
            fail(f"link {href}: no anchor {parts.fragment}")


def header_defaults(source):
    """Field initialisers of GameConfig: name -> value, and each player's key codes."""
    fields = {m.group(1): int(m.group(2))
              for m in re.finditer(r"\bint\s+(\w+)\s*=\s*(-?\d+)\s*;", source)}
    for m in re.finditer(r"\bbool\s+(\w+)\s*=\s*(false|true)\s*;", source):
        fields[m.group(1)] = 1 if m.group(2) == "true" else 0
    keys = re.search(r"keys\[kPlayers\]\[kKeys\]\s*=\s*\{(\{[^}]*\}(?:\s*,\s*\{[^}]*\})*)\}",
                     source)
    if not keys:
        fail("config.h: no key code defaults found")
    rows = [[int(v) for v in row.split(",")] for row in re.findall(r"\{([^}]*)\}", keys.group(1))]
    return fields, rows


def string_array(source, name):
    m = re.search(name + r"\[[^\]]*\]\s*=\s*\{([^}]*)\}", source)
    if not m:
        fail(f"config.cpp: no array {name}")
    return re.findall(r'"([^"]*)"', m.group(1))


def code_settings(cpp, header):
    """(section, key) -> default of every getInt the reader makes."""
    fields, key_rows = header_defaults(header)
    names = string_array(cpp, "kKeyNames")
    sections = string_array(cpp, "kInputSections")

    def default(expr):
        expr = expr.strip()
        if re.fullmatch(r"-?\d+", expr):
            return int(expr)
        m = re.fullmatch(r"defaults\.(\w+)", expr)
        if m and m.group(1) in fields:
            return fields[m.group(1)]
        return None

    found = {}
    calls = re.findall(r"getInt\(([^;]*?)\)\s*(?:!=|;)", cpp)
    if not calls or len(calls) != cpp.count("getInt("):
        fail("config.cpp: cannot read every getInt call")
    for call in calls:
        args = [a.strip() for a in call.split(",")]
        if len(args) != 3:
            fail(f"config.cpp: cannot read getInt({call})")
        section, key, value = args
        if section == "kInputSections[p]":
            section_names = list(enumerate(sections))
        elif re.fullmatch(r'"\w+"', section):
            section_names = [(None, section.strip('"'))]
        else:
            fail(f"config.cpp: unknown section in getInt({call})")
        if key == "kKeyNames[k]":
            if section != "kInputSections[p]":
                fail(f"config.cpp: key codes outside the input sections: getInt({call})")
            pairs = None
        elif re.fullmatch(r'"\w+"', key):
            d = default(value)
            if d is None:
                fail(f"config.cpp: unknown default in getInt({call})")
            pairs = [(key.strip('"'), d)]
        else:
            fail(f"config.cpp: unknown key in getInt({call})")
        for player, s in section_names:
            if pairs is None and len(key_rows[player]) != len(names):
                fail(f"config: {len(names)} key names but {len(key_rows[player])} key defaults")
            for k, d in pairs or [(n, key_rows[player][i]) for i, n in enumerate(names)]:
                found[f"{s}/{k}"] = d
    return found


def check(index, page, cpp, header):
    check_links(index, page)
    code = code_settings(cpp, header)
    documented = page.settings
    undocumented = sorted(set(code) - set(documented))
    unknown = sorted(set(documented) - set(code))
    if undocumented:
        fail("settings config.ini reads that the manual leaves out: " + ", ".join(undocumented))
    if unknown:
        fail("settings the manual names that config.ini does not have: " + ", ".join(unknown))
    wrong = [f"{k} (manual {documented[k]}, game {code[k]})" for k in sorted(code)
             if documented[k] != code[k]]
    if wrong:
        fail("defaults differ: " + ", ".join(wrong))
    for must in ("config.ini", "ゲーム設定"):
        if must not in page.text:
            fail(f"the manual never mentions {must}")
    return len(page.links), len(code)


# Each change to the real sources must be caught: the check itself is checked first.
MUTATIONS = [
    ("a new key in the reader", "cpp", 'ini.getInt("Sound", "SeVolume"',
     'ini.getInt("Sound", "Extra", 3);\n    c.SeVolume = ini.getInt("Sound", "SeVolume"'),
    ("a new key code name", "cpp", '"PAUSE"}', '"PAUSE", "TURBO"}'),
    ("a changed default", "header", "BgmVolume = 70", "BgmVolume = 60"),
    ("a broken anchor", "page", 'href="#keycodes"', 'href="#keycode"'),
    ("a setting left out", "page", 'data-setting="Graphic/NoFog"', 'data-x="Graphic/NoFog"'),
]


def self_test(index, text, cpp, header):
    for what, where, old, new in MUTATIONS:
        sources = {"page": text, "cpp": cpp, "header": header}
        if old not in sources[where]:
            fail(f"self-test: '{old}' is no longer in the {where}; update the mutation")
        sources[where] = sources[where].replace(old, new, 1)
        try:
            check(index, read_page(index, sources["page"]), sources["cpp"], sources["header"])
        except Problem:
            continue
        fail(f"self-test: {what} went unnoticed")


def config_definition(cpp_path, src_dir):
    """The text of the header, among those config.cpp includes (transitively), defining
    GameConfig."""
    seen, todo = set(), [cpp_path]
    while todo:
        path = todo.pop()
        if path in seen or not os.path.isfile(path):
            continue
        seen.add(path)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if re.search(r"\bstruct\s+GameConfig\s*\{", text):
            return text
        todo += [os.path.join(src_dir, inc) for inc in re.findall(r'#include\s+"([^"]+)"', text)]
    fail("no definition of GameConfig among the headers config.cpp includes")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    index, cpp_path, src_dir = sys.argv[1:]
    with open(cpp_path, encoding="utf-8") as f:
        cpp = f.read()
    try:
        header = config_definition(cpp_path, src_dir)
        page = read_page(index)
        self_test(index, page.text, cpp, header)
        links, settings = check(index, page, cpp, header)
    except Problem as e:
        print(f"manual: {e}")
        sys.exit(1)
    print(f"manual: {links} links and {settings} settings check out")


if __name__ == "__main__":
    main()
