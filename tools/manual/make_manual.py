#!/usr/bin/env python3
"""Turns the manual's source (a small Markdown subset) into one HTML page.

    make_manual.py SOURCE.md OUTPUT.html

The subset: "# " the page title, "## " and "### " headings (an id given as {#name}), paragraphs,
"- " lists, ``` blocks, tables of "|" rows (the second row the rule), and inline `code`, **strong**,
[text](target). {{Section/Key=default}} names a setting of config.ini: it shows the key and
carries the section, key and default for the manual's check; "Input_*" stands for both players'
sections. "[[toc]]" puts a list of the "## " headings. Output depends on the source alone.
"""
import html
import re
import sys


def slug(text, used):
    base = re.sub(r"[^0-9A-Za-z]+", "-", text).strip("-").lower() or "section"
    name, n = base, 2
    while name in used:
        name, n = f"{base}-{n}", n + 1
    used.add(name)
    return name


def setting(match):
    section, key, default = match.group(1), match.group(2), match.group(3)
    sections = ["Input_1P", "Input_2P"] if section == "Input_*" else [section]
    names = " ".join(f"{s}/{key}" for s in sections)
    return (f'<code class="setting" data-setting="{html.escape(names)}" '
            f'data-default="{html.escape(default)}">{html.escape(key)}</code>')


def inline(text):
    out, pos = [], 0
    pattern = re.compile(r"\{\{([A-Za-z0-9_*]+)/([A-Za-z0-9_]+)=(-?[0-9]+)\}\}|`([^`]+)`|"
                         r"\*\*(.+?)\*\*|\[([^\]]+)\]\(([^)]+)\)")
    for m in pattern.finditer(text):
        out.append(html.escape(text[pos:m.start()]))
        if m.group(1):
            out.append(setting(m))
        elif m.group(4) is not None:
            out.append(f"<code>{html.escape(m.group(4))}</code>")
        elif m.group(5) is not None:
            out.append(f"<strong>{inline(m.group(5))}</strong>")
        else:
            out.append(f'<a href="{html.escape(m.group(7))}">{inline(m.group(6))}</a>')
        pos = m.end()
    out.append(html.escape(text[pos:]))
    return "".join(out)


def join(parts):
    # Japanese lines run on without a space; a space only between two Latin words
    text = parts[0]
    for p in parts[1:]:
        text += (" " if text[-1].isascii() and p[0].isascii() else "") + p
    return text


def cells(row):
    return [c.strip() for c in row.strip().strip("|").split("|")]


def convert(lines):
    title, body, toc, used = "", [], [], set()
    i = 0
    while i < len(lines):
        line = lines[i].rstrip("\n")
        if not line.strip():
            i += 1
            continue
        heading = re.match(r"^(#{1,3}) (.+?)(?: \{#([A-Za-z0-9_-]+)\})?$", line)
        if heading:
            level, text, anchor = len(heading.group(1)), heading.group(2), heading.group(3)
            if level == 1:
                title = text
                body.append(f"<h1>{inline(text)}</h1>")
            else:
                if anchor:
                    used.add(anchor)
                else:
                    anchor = slug(text, used)
                if level == 2:
                    toc.append((anchor, text))
                body.append(f'<h{level} id="{anchor}">{inline(text)}</h{level}>')
            i += 1
        elif line.startswith("```"):
            block = []
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                block.append(html.escape(lines[i].rstrip("\n")))
                i += 1
            i += 1
            body.append("<pre>" + "\n".join(block) + "</pre>")
        elif line.strip() == "[[toc]]":
            body.append("<!--toc-->")
            i += 1
        elif line.startswith("- "):
            items = []
            while i < len(lines) and lines[i].startswith("- "):
                items.append(lines[i][2:].rstrip("\n"))
                i += 1
                while i < len(lines) and lines[i].startswith("  ") and lines[i].strip():
                    items[-1] += " " + lines[i].strip()
                    i += 1
            body.append("<ul>\n" + "\n".join(f"<li>{inline(t)}</li>" for t in items) + "\n</ul>")
        elif line.startswith("|"):
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(cells(lines[i]))
                i += 1
            head, rest = rows[0], rows[2:]
            out = ["<table>", "<tr>" + "".join(f"<th>{inline(c)}</th>" for c in head) + "</tr>"]
            out += ["<tr>" + "".join(f"<td>{inline(c)}</td>" for c in r) + "</tr>" for r in rest]
            out.append("</table>")
            body.append("\n".join(out))
        else:
            para = []
            while i < len(lines) and lines[i].strip() and not re.match(r"^(#|- |\||```|\[\[toc\]\])",
                                                                        lines[i]):
                para.append(lines[i].strip())
                i += 1
            body.append(f"<p>{inline(join(para))}</p>")
    contents = "<nav>\n<ul>\n" + "\n".join(
        f'<li><a href="#{a}">{inline(t)}</a></li>' for a, t in toc) + "\n</ul>\n</nav>"
    text = "\n".join(contents if b == "<!--toc-->" else b for b in body)
    return f"""<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<title>{html.escape(title)}</title>
<style>
body {{ font-family: sans-serif; max-width: 52em; margin: 2em auto; padding: 0 1em;
       line-height: 1.6; color: #222; background: #fcfcff; }}
h1 {{ border-bottom: 3px solid #7340d9; }}
h2 {{ border-left: 6px solid #7340d9; padding-left: .4em; margin-top: 2em; }}
table {{ border-collapse: collapse; margin: 1em 0; }}
th, td {{ border: 1px solid #bbb; padding: .3em .6em; vertical-align: top; }}
th {{ background: #ece6fa; }}
code {{ background: #eee; padding: 0 .2em; }}
</style>
</head>
<body>
{text}
</body>
</html>
"""


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_manual.py SOURCE.md OUTPUT.html")
    with open(sys.argv[1], encoding="utf-8") as f:
        page = convert(f.readlines())
    with open(sys.argv[2], "w", encoding="utf-8", newline="\n") as f:
        f.write(page)


if __name__ == "__main__":
    main()
