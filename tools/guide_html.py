#!/usr/bin/env python3
"""Turns a user's guide written in Markdown into one HTML page that a browser shows as it is.

The guides use a small part of Markdown: headings, paragraphs, bold, code spans, links,
images, lists (with lines carried on by indentation), fenced code blocks and tables. That part
is converted here, with nothing but Python's standard library, so that the build needs no
converter of its own and the page is the same on every build. Links to another converted
guide (GUIDE.ru.md) are pointed at its page.

Usage: guide_html.py INPUT.md OUTPUT.html [CONVERTED.md ...]
"""

import html
import re
import sys

STYLE = """
body { max-width: 46em; margin: 2em auto; padding: 0 1em; font: 16px/1.5 sans-serif;
       color: #222; background: #fff; }
h1, h2, h3 { line-height: 1.25; }
code, pre { font-family: monospace; background: #f3f3f3; }
code { padding: 0 .2em; }
pre { padding: .6em .8em; overflow-x: auto; }
pre code { padding: 0; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #bbb; padding: .25em .5em; text-align: left; vertical-align: top; }
img { max-width: 100%; image-rendering: pixelated; }
"""

FENCE = re.compile(r"^```")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
BULLET = re.compile(r"^[-*]\s+(.*)$")
NUMBERED = re.compile(r"^(\d+)\.\s+(.*)$")
TABLE_RULE = re.compile(r"^\|?\s*:?-{3,}:?\s*(\|\s*:?-{3,}:?\s*)*\|?\s*$")


class Converter:
    def __init__(self, converted):
        # The Markdown files that get pages of their own: links to them go to the page.
        self.converted = set(converted)
        self.slugs = {}

    def link_target(self, target):
        path, hash_mark, fragment = target.partition("#")
        if path in self.converted:
            path = path[: -len(".md")] + ".html"
        return path + hash_mark + fragment

    def inline(self, text):
        """One line's or one cell's text: escaped for HTML, with code, images, links, bold."""
        out = []
        pos = 0
        # Code spans first: nothing inside them is Markdown.
        for match in re.finditer(r"(`+)(.+?)\1", text, re.S):
            out.append(self.inline_plain(text[pos : match.start()]))
            out.append("<code>" + html.escape(match.group(2).strip(), quote=False) + "</code>")
            pos = match.end()
        out.append(self.inline_plain(text[pos:]))
        return "".join(out)

    def inline_plain(self, text):
        # A backslash keeps the next punctuation character as it is.
        kept = []

        def keep(match):
            kept.append(html.escape(match.group(1)))
            return "\x00%d\x00" % (len(kept) - 1)

        text = re.sub(r"\\([\\`*_{}\[\]()#+\-.!|<>])", keep, text)
        text = html.escape(text, quote=False)

        def image(match):
            alt, src = match.group(1), match.group(2)
            return '<img src="%s" alt="%s">' % (
                html.escape(self.link_target(html.unescape(src))),
                html.escape(html.unescape(alt)),
            )

        def link(match):
            label, target = match.group(1), match.group(2)
            return '<a href="%s">%s</a>' % (html.escape(self.link_target(html.unescape(target))), label)

        text = re.sub(r"!\[([^\]]*)\]\(([^)\s]+)\)", image, text)
        text = re.sub(r"\[([^\]]+)\]\(([^)\s]+)\)", link, text)
        text = re.sub(r"\*\*(.+?)\*\*", r"<strong>\1</strong>", text, flags=re.S)
        return re.sub(r"\x00(\d+)\x00", lambda m: kept[int(m.group(1))], text)

    def slug(self, text):
        base = re.sub(r"[^\w\- ]", "", text.lower(), flags=re.UNICODE).strip().replace(" ", "-")
        base = base or "section"
        count = self.slugs.get(base, 0)
        self.slugs[base] = count + 1
        return base if count == 0 else "%s-%d" % (base, count)

    @staticmethod
    def cells(line):
        line = line.strip()
        if line.startswith("|"):
            line = line[1:]
        if line.endswith("|") and not line.endswith("\\|"):
            line = line[:-1]
        return [cell.strip() for cell in re.split(r"(?<!\\)\|", line)]

    def convert(self, markdown):
        lines = markdown.splitlines()
        body = []
        title = None
        paragraph = []
        i = 0

        def end_paragraph():
            if paragraph:
                body.append("<p>" + self.inline("\n".join(paragraph)) + "</p>")
                paragraph.clear()

        while i < len(lines):
            line = lines[i]
            stripped = line.strip()
            if FENCE.match(stripped):
                end_paragraph()
                code = []
                i += 1
                while i < len(lines) and not FENCE.match(lines[i].strip()):
                    code.append(lines[i])
                    i += 1
                i += 1  # the closing fence
                body.append("<pre><code>" + html.escape("\n".join(code), quote=False) + "</code></pre>")
                continue
            if not stripped:
                end_paragraph()
                i += 1
                continue
            heading = HEADING.match(line)
            if heading:
                end_paragraph()
                level = len(heading.group(1))
                text = heading.group(2)
                if title is None and level == 1:
                    title = text
                body.append('<h%d id="%s">%s</h%d>' % (level, self.slug(text), self.inline(text), level))
                i += 1
                continue
            if stripped.startswith("|") and i + 1 < len(lines) and TABLE_RULE.match(lines[i + 1].strip()):
                end_paragraph()
                head = self.cells(line)
                rows = []
                i += 2
                while i < len(lines) and lines[i].strip().startswith("|"):
                    rows.append(self.cells(lines[i]))
                    i += 1
                table = ["<table>", "<thead><tr>" + "".join("<th>%s</th>" % self.inline(c) for c in head) + "</tr></thead>", "<tbody>"]
                for row in rows:
                    row = (row + [""] * len(head))[: len(head)]
                    table.append("<tr>" + "".join("<td>%s</td>" % self.inline(c) for c in row) + "</tr>")
                table.append("</tbody></table>")
                body.append("\n".join(table))
                continue
            bullet, numbered = BULLET.match(line), NUMBERED.match(line)
            if bullet or numbered:
                end_paragraph()
                tag = "ul" if bullet else "ol"
                pattern = BULLET if bullet else NUMBERED
                items = []
                while i < len(lines):
                    item = pattern.match(lines[i])
                    if not item:
                        break
                    text = [item.group(item.lastindex)]
                    i += 1
                    # An item goes on over the indented lines after it.
                    while i < len(lines) and lines[i].startswith(" ") and lines[i].strip():
                        text.append(lines[i].strip())
                        i += 1
                    items.append("<li>" + self.inline("\n".join(text)) + "</li>")
                start = ""
                if numbered and numbered.group(1) != "1":
                    start = ' start="%d"' % int(numbered.group(1))
                body.append("<%s%s>\n%s\n</%s>" % (tag, start, "\n".join(items), tag))
                continue
            if stripped.startswith(">"):
                end_paragraph()
                quoted = []
                while i < len(lines) and lines[i].strip().startswith(">"):
                    quoted.append(lines[i].strip()[1:].lstrip())
                    i += 1
                body.append("<blockquote><p>" + self.inline("\n".join(quoted)) + "</p></blockquote>")
                continue
            paragraph.append(stripped)
            i += 1
        end_paragraph()
        return title or "Vellumar", "\n".join(body)


def language_of(markdown_name):
    return "ru" if markdown_name.endswith(".ru.md") else "en"


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    source, target, converted = argv[1], argv[2], argv[3:]
    with open(source, encoding="utf-8") as f:
        markdown = f.read()
    names = [name.rsplit("/", 1)[-1] for name in converted]
    title, body = Converter(names).convert(markdown)
    page = (
        "<!doctype html>\n"
        '<html lang="%s">\n<head>\n<meta charset="utf-8">\n'
        '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
        "<title>%s</title>\n<style>%s</style>\n</head>\n<body>\n%s\n</body>\n</html>\n"
    ) % (language_of(source), html.escape(re.sub(r"[*`]", "", title)), STYLE, body)
    with open(target, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
