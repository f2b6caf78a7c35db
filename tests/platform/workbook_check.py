#!/usr/bin/python3
"""Independent checks of workbooks for the platform tests, with openpyxl.

  workbook_check.py check FILE.xlsx EXPECT.json   structure + expected contents; exit 1 on a mismatch
  workbook_check.py fixtures DIR                  workbooks as other programs write them
  workbook_check.py same-parts OLD NEW PART...    every zip part but the PARTs is byte-identical
  workbook_check.py people-a1 FILE TEXT           A1 of sheet People holds TEXT and kept its look
"""
import json
import posixpath
import sys
import warnings
import zipfile
import xml.etree.ElementTree as ET

import openpyxl
from openpyxl.styles import Alignment, Font, PatternFill
from openpyxl.utils.escape import unescape

problems = []


def problem(text):
    problems.append(text)


def check_structure(path):
    """What a spreadsheet program would have to repair: unparsable parts, parts without a content
    type, relationships pointing at missing parts."""
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        if z.testzip() is not None:
            problem("zip CRC error")
        for name in names:
            if name.endswith(".xml") or name.endswith(".rels"):
                try:
                    ET.fromstring(z.read(name))
                except ET.ParseError as e:
                    problem(f"{name}: {e}")
        ct = ET.fromstring(z.read("[Content_Types].xml"))
        ns = "{http://schemas.openxmlformats.org/package/2006/content-types}"
        defaults = {d.get("Extension").lower() for d in ct.findall(ns + "Default")}
        overrides = {o.get("PartName").lstrip("/") for o in ct.findall(ns + "Override")}
        for name in names:
            if name.endswith("/"):
                continue
            ext = name.rsplit(".", 1)[-1].lower()
            if name not in overrides and ext not in defaults:
                problem(f"{name} has no content type")
        for name in names:
            if not name.endswith(".rels"):
                continue
            base = posixpath.dirname(posixpath.dirname(name))
            for rel in ET.fromstring(z.read(name)):
                if rel.get("TargetMode") == "External":
                    continue
                target = rel.get("Target")
                full = target.lstrip("/") if target.startswith("/") else posixpath.normpath(posixpath.join(base, target))
                if full not in names:
                    problem(f"{name}: target {target} missing")


def column_widths(ws):
    widths = {}
    for dim in ws.column_dimensions.values():
        if dim.min and dim.max and dim.customWidth:
            for c in range(dim.min, dim.max + 1):
                widths[c] = dim.width
    return widths


def rgb(color):
    if color is None or color.type != "rgb":
        return None
    return color.rgb


def border_sides(border):
    sides = {}
    if border is None:
        return sides
    for side in ("left", "right", "top", "bottom"):
        s = getattr(border, side)
        if s is not None and s.style:
            sides[side] = s.style
    return sides


def check(path, expect_path):
    check_structure(path)
    with open(expect_path, encoding="utf-8") as f:
        expect = json.load(f)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        wb = openpyxl.load_workbook(path)
    for w in caught:
        problem(f"openpyxl warning: {w.message}")
    if wb.sheetnames != expect["sheets"]:
        problem(f"sheets {wb.sheetnames} != {expect['sheets']}")
    if "active" in expect and wb.active.title != expect["active"]:
        problem(f"active sheet {wb.active.title} != {expect['active']}")
    for name, sx in expect.get("sheet", {}).items():
        ws = wb[name]
        for ref, value in sx.get("cells", {}).items():
            got = ws[ref].value
            if isinstance(value, float) and isinstance(got, (int, float)):
                ok = abs(got - value) <= 1e-9 * max(1, abs(value))
            else:
                ok = got == value
            if not ok:
                problem(f"{name}!{ref}: {got!r} != {value!r}")
        for ref, kind in sx.get("types", {}).items():
            got = type(ws[ref].value).__name__
            if got != kind:
                problem(f"{name}!{ref}: read as {got} ({ws[ref].value!r}), not as {kind}")
        # openpyxl (3.0) turns a literal "_xHHHH_" kept by an escaped "_" back into itself, but
        # leaves the escapes of characters XML cannot carry for its caller to decode.
        for ref, value in sx.get("texts", {}).items():
            got = ws[ref].value
            if not isinstance(got, str):
                problem(f"{name}!{ref}: {got!r} is not text")
                continue
            if got != value:
                got = unescape(got)
            units = len(got.encode("utf-16-le", "surrogatepass")) // 2
            if units > 32767:
                problem(f"{name}!{ref}: {units} UTF-16 units, more than a cell holds")
            if got != value:
                problem(f"{name}!{ref}: {len(got)} characters {got[:40]!r}... != {len(value)} characters {value[:40]!r}...")
        if "max_row" in sx and ws.max_row != sx["max_row"]:
            problem(f"{name}: max_row {ws.max_row} != {sx['max_row']}")
        if "zoom" in sx and ws.sheet_view.zoomScale != sx["zoom"]:
            problem(f"{name}: zoom {ws.sheet_view.zoomScale} != {sx['zoom']}")
        if "freeze" in sx and ws.freeze_panes != sx["freeze"]:
            problem(f"{name}: freeze {ws.freeze_panes} != {sx['freeze']}")
        widths = column_widths(ws)
        for col, width in sx.get("widths", {}).items():
            got = widths.get(openpyxl.utils.column_index_from_string(col))
            # The file keeps widths to whole pixels of a 7-pixel character.
            if got is None or abs(got - width) > 1 / 14 + 1 / 256:
                problem(f"{name}: width of {col} {got} != {width}")
        for ref, color in sx.get("fills", {}).items():
            fill = ws[ref].fill
            got = rgb(fill.fgColor) if fill.fill_type == "solid" else None
            if got != color:
                problem(f"{name}!{ref}: fill {got} != {color}")
        for ref, align in sx.get("align", {}).items():
            got = ws[ref].alignment.horizontal
            if got != align:
                problem(f"{name}!{ref}: alignment {got} != {align}")
        for ref, size in sx.get("font_size", {}).items():
            if ws[ref].font.sz != size:
                problem(f"{name}!{ref}: font size {ws[ref].font.sz} != {size}")
        for ref, sides in sx.get("borders", {}).items():
            got = border_sides(ws[ref].border)
            if got != sides:
                problem(f"{name}!{ref}: borders {got} != {sides}")
        if "conditional" in sx:
            rules = []
            for cf in ws.conditional_formatting:
                for rule in cf.rules:
                    entry = {"range": str(cf.sqref), "formula": rule.formula[0] if rule.formula else None}
                    if rule.type != "expression":
                        problem(f"{name}: rule type {rule.type}")
                    if rule.stopIfTrue:
                        problem(f"{name}: rule stops")
                    dxf = rule.dxf
                    if dxf is not None and dxf.fill is not None and dxf.fill.bgColor is not None:
                        color = rgb(dxf.fill.bgColor)
                        if color:
                            entry["fill"] = color
                    for side, style in border_sides(dxf.border if dxf else None).items():
                        entry[side] = style
                    rules.append((rule.priority, entry))
            priorities = [p for p, _ in rules]
            if len(set(priorities)) != len(priorities):
                problem(f"{name}: rule priorities repeat: {sorted(priorities)}")
            got = [e for _, e in sorted(rules, key=lambda r: r[0])]
            if got != sx["conditional"]:
                problem(f"{name}: conditional formats\n  got      {got}\n  expected {sx['conditional']}")


def fixtures(folder):
    # A workbook as openpyxl writes it: shared strings, numbers, gaps, and a sheet order that
    # differs from the order in which the sheets were made.
    wb = openpyxl.Workbook()
    people = wb.active
    people.title = "People"
    people["A1"] = "NAME-A (2 X)"
    people["A1"].font = Font(bold=True)
    people["A1"].fill = PatternFill("solid", fgColor="FFFFAA")
    people["A1"].alignment = Alignment(horizontal="center")
    people["B1"] = "NAME-C"
    people["C1"] = "MRCA-C"
    people["A2"] = "Jane Doe"
    people["B2"] = "##John Roe"
    people["C2"] = "fmr"
    people["F2"] = 3
    people["I2"] = 42.25
    people["A4"] = "Jane Doe"
    people["B4"] = 17
    people["D4"] = True
    people["A6"] = None
    people["C6"] = "F"  # a row whose column A is empty
    notes = wb.create_sheet("Notes", 0)
    notes["A1"] = "first tab"
    wb.create_sheet("Empty")
    wb.save(posixpath.join(folder, "openpyxl.xlsx"))

    # A workbook as other writers make it: a namespace prefix, inline strings, rich-text shared
    # strings, formula results, rows and cells without references, parts listed out of order.
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
    ct = """<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/strings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>
</Types>"""
    root_rels = f"""<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="{pkg}"><Relationship Id="r1" Type="{rel}/officeDocument" Target="/xl/workbook.xml"/></Relationships>"""
    workbook = f"""<?xml version="1.0" encoding="UTF-8"?>
<x:workbook xmlns:x="{main}" xmlns:r="{rel}"><x:sheets>
<x:sheet name="People" sheetId="7" r:id="rB"/><x:sheet name="Other" sheetId="3" r:id="rA"/>
</x:sheets></x:workbook>"""
    wb_rels = f"""<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="{pkg}">
<Relationship Id="rA" Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rB" Type="{rel}/worksheet" Target="worksheets/sheet2.xml"/>
<Relationship Id="rS" Type="{rel}/sharedStrings" Target="strings.xml"/>
</Relationships>"""
    strings = f"""<?xml version="1.0" encoding="UTF-8"?>
<x:sst xmlns:x="{main}" count="3" uniqueCount="3">
<x:si><x:t>NAME-A (1 X)</x:t></x:si>
<x:si><x:r><x:rPr><x:b/></x:rPr><x:t>Mary </x:t></x:r><x:r><x:t>Major</x:t></x:r><x:rPh sb="0" eb="1"><x:t>IGNORED</x:t></x:rPh></x:si>
<x:si><x:t>line_x000D_break &amp; more</x:t></x:si>
</x:sst>"""
    other = f"""<?xml version="1.0" encoding="UTF-8"?>
<x:worksheet xmlns:x="{main}"><x:sheetData><x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>other</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>"""
    people = f"""<?xml version="1.0" encoding="UTF-8"?>
<x:worksheet xmlns:x="{main}"><x:dimension ref="A1:XFD1048576"/><x:sheetData>
<x:row><x:c t="s"><x:v>0</x:v></x:c><x:c t="inlineStr"><x:is><x:r><x:t>NAME</x:t></x:r><x:r><x:t>-C</x:t></x:r></x:is></x:c><x:c t="str"><x:f>"MRCA"&amp;"-C"</x:f><x:v>MRCA-C</x:v></x:c><x:c r="E1" t="inlineStr"><x:is><x:t xml:space="preserve">   </x:t></x:is></x:c></x:row>
<x:row><x:c t="s"><x:v>1</x:v></x:c><x:c t="s"><x:v>2</x:v></x:c><x:c><x:v>1.5E3</x:v></x:c><x:c t="b"><x:v>1</x:v></x:c><x:c t="e"><x:v>#N/A</x:v></x:c></x:row>
<x:row r="5"><x:c r="C5" s="1"/></x:row>
<x:row r="4"><x:c r="B4" t="inlineStr"><x:is><x:t xml:space="preserve">  spaced  </x:t></x:is></x:c></x:row>
</x:sheetData></x:worksheet>"""
    with zipfile.ZipFile(posixpath.join(folder, "foreign.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", ct)
        z.writestr("_rels/.rels", root_rels)
        z.writestr("xl/workbook.xml", workbook)
        z.writestr("xl/_rels/workbook.xml.rels", wb_rels)
        z.writestr("xl/strings.xml", strings)
        z.writestr("xl/worksheets/sheet1.xml", other)
        z.writestr("xl/worksheets/sheet2.xml", people)

    # Damaged workbooks, each made from the foreign one.
    with open(posixpath.join(folder, "foreign.xlsx"), "rb") as f:
        good = f.read()
    with open(posixpath.join(folder, "truncated.xlsx"), "wb") as f:
        f.write(good[: len(good) * 2 // 3])
    with open(posixpath.join(folder, "notzip.xlsx"), "wb") as f:
        f.write(b"NAME-A,NAME-C\r\nJane,John\r\n" * 20)

    def variant(name, replace):
        with zipfile.ZipFile(posixpath.join(folder, "foreign.xlsx")) as src, \
                zipfile.ZipFile(posixpath.join(folder, name), "w", zipfile.ZIP_DEFLATED) as dst:
            for item in src.infolist():
                data = src.read(item.filename)
                if item.filename in replace:
                    data = replace[item.filename]
                    if data is None:
                        continue
                dst.writestr(item, data)

    variant("noworkbook.xlsx", {"xl/workbook.xml": None})
    variant("nosheet.xlsx", {"xl/worksheets/sheet2.xml": None})
    variant("badxml.xlsx", {"xl/worksheets/sheet2.xml": people.replace("</x:row>", "", 1)})
    variant("badstrings.xlsx", {"xl/strings.xml": strings[:-20]})
    variant("badindex.xlsx", {"xl/worksheets/sheet2.xml": people.replace("<x:v>2</x:v>", "<x:v>99</x:v>")})
    variant("millions.xlsx", {"xl/worksheets/sheet2.xml": people.replace('r="5"', 'r="5000000"').replace('r="C5"', 'r="C5000000"')})
    variant("doctype.xlsx", {"xl/worksheets/sheet2.xml": people.replace("<x:worksheet", '<!DOCTYPE x [<!ENTITY a "aaaa">]><x:worksheet', 1)})


def huge(path, lie):
    """A sheet part that inflates past 256 MB; with lie, the archive claims it is small."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>')
        z.writestr("xl/workbook.xml", '<workbook xmlns:r="r"><sheets><sheet name="People" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
            f.write(b"<worksheet><sheetData>")
            block = b" " * (1 << 20)
            for _ in range(260):
                f.write(block)
            f.write(b"</sheetData></worksheet>")
    if lie:
        data = bytearray(open(path, "rb").read())
        real = 260 * (1 << 20) + len(b"<worksheet><sheetData></sheetData></worksheet>")
        # Overwrite the size fields (local header, zip64 extras, central directory) with 1000.
        needle = real.to_bytes(8, "little")
        at = data.find(needle)
        while at >= 0:
            data[at:at + 8] = (1000).to_bytes(8, "little")
            at = data.find(needle, at + 8)
        with open(path, "wb") as f:
            f.write(data)


def same_parts(old, new, changed):
    with zipfile.ZipFile(old) as a, zipfile.ZipFile(new) as b:
        if a.namelist() != b.namelist():
            problem(f"parts differ: {a.namelist()} != {b.namelist()}")
        for name in a.namelist():
            if name not in changed and a.read(name) != b.read(name):
                problem(f"{name} changed")
    check_structure(new)


def people_a1(path, text):
    check_structure(path)
    wb = openpyxl.load_workbook(path)
    ws = wb["People"]
    cell = ws["A1"]
    if cell.value != text:
        problem(f"A1 {cell.value!r} != {text!r}")
    if not cell.font.b or rgb(cell.fill.fgColor) != "00FFFFAA" or cell.alignment.horizontal != "center":
        problem(f"A1 lost its look: bold {cell.font.b}, fill {rgb(cell.fill.fgColor)}, align {cell.alignment.horizontal}")
    if ws["C2"].value != "fmr" or ws["I2"].value != 42.25:
        problem("other cells changed")


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "check":
        check(sys.argv[2], sys.argv[3])
    elif mode == "fixtures":
        fixtures(sys.argv[2])
    elif mode == "huge":
        huge(sys.argv[2], sys.argv[3] == "lie")
    elif mode == "same-parts":
        same_parts(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif mode == "people-a1":
        people_a1(sys.argv[2], sys.argv[3])
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)
