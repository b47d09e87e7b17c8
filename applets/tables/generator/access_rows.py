"""Setter and getter rows of the access layer: families/<family>/setters.csv,
families/<family>/getters.csv (a row of the same name in the reference applet's
setters.csv or getters.csv takes the family row's place; a sibling edits them in its
difference file) and the applet's access_constants.csv, turned into
AccessRows_<applet>.cpp and AccessRowsEntry.h. A family or applet without these files gets
empty rows. Imported by generate.py; failures raise the generator's DataError."""

import os

CHECKS = {"none": "None", "range": "Range", "real": "RealRange", "list": "List"}
GETTER_KINDS = {"shared": "Shared", "fixed": "Fixed", "design": "Design", "bespoke": "Bespoke"}
CONVERSIONS = {"value": "Value", "real": "Real", "const": "Constant", "map": "Map",
               "input": "InputIndex", "prescale": "Prescale"}


def _design_index(g, t, at, template, port):
    name = g.design_name(t, template, port)
    names = t["design_names"]
    if name not in names:
        g.fail(*at, f"design parameter {name} is not in the applet's list")
    return names.index(name)


def _design_indexes(g, t, at, template):
    """The design index for each port of the applet; -1 in the column of a port it lacks."""
    return [_design_index(g, t, at, template, p) if p < t["ports"] else -1 for p in (0, 1)]


def _write(g, t, at, text):
    if "=" not in text:
        g.fail(*at, f"write '{text}' must be <design>=<conversion>")
    target, conv = (s.strip() for s in text.split("=", 1))
    words = conv.split()
    if not words or words[0] not in CONVERSIONS:
        g.fail(*at, f"unknown conversion '{conv}'")
    kind, args = words[0], words[1:]
    w = dict(kind=CONVERSIONS[kind], constant=0, map=[], failure=-6000, design=[-1, -1])
    for a in list(args):
        if a.startswith("!"):
            w["failure"] = g.parse_int(at, None, a[1:], "failure code")
            args.remove(a)
    if kind == "const":
        if len(args) != 1:
            g.fail(*at, "const takes one value")
        w["constant"] = g.parse_int(at, None, args[0], "constant")
    elif kind == "map":
        for pair in args:
            frm, _, to = pair.partition(":")
            w["map"].append((None if frm == "*" else g.parse_int(at, None, frm, "map key"),
                             g.parse_int(at, None, to, "map value")))
    elif args:
        g.fail(*at, f"conversion '{kind}' takes no values")
    if target.startswith("host:"):
        w["host"] = g.parse_int(at, None, target[5:], "host id")
    else:
        w["design"] = _design_indexes(g, t, at, target)
    return w


def _routing(g, t):
    """families/<family>/routing.json: the output routing's signal codes with their select
    index, the CCSEL codes of a port's camera signals and the camera signal base of each
    port (port 1 takes port 0's when the list gives one). Empty without the file."""
    rel = f"families/{t['family']}/routing.json"
    routing = dict(signals=[], cameraCcsel=[], cameraSignalBase=[0, 0])
    if not os.path.isfile(os.path.join(t["root"], rel)):
        return routing
    src = g.Source(t["root"], rel)
    data = src.json()
    shapes = {"signals": 2, "cameraCcsel": 3}
    for key, size in shapes.items():
        for entry in data.get(key, []):
            if len(entry) != size or not all(isinstance(v, int) for v in entry):
                g.fail(src.path, 1, f"{key}: {entry} is not {size} integers")
            routing[key].append(entry)
    base = data.get("cameraSignalBase", [])
    if not 1 <= len(base) <= 2 or not all(isinstance(v, int) for v in base) or len(base) < t["ports"]:
        g.fail(src.path, 1, f"cameraSignalBase {base} must give one integer per port")
    routing["cameraSignalBase"] = (base + base)[:2]
    return routing


def load(g, t):
    fam = f"families/{t['family']}"
    params = t["params"]
    rows = {"setters": [], "getters": [], "constants": []}

    def param(at, name):
        if name not in params:
            g.fail(*at, f"{name} is not in {fam}/parameters.csv")
        return params[name]

    data = t["data"]
    for at, r in data.family_rows("setters"):
        p = param(at, r["name"])
        if not any(c["name"] == p["name"] for c in t["dispatch"]):
            continue  # the applet does not have this parameter
        check = r["check"].split(None, 1)
        if not check or check[0] not in CHECKS:
            g.fail(*at, f"unknown check '{r['check']}'")
        row = dict(name=p["name"], id=p["id"], form=p["form"], check=CHECKS[check[0]],
                   imin=0, imax=0, rmin=0.0, rmax=0.0, table=[-1, -1], body=r["body"],
                   shared=r["shared"] == "1")
        if check[0] == "range":
            lo, hi = check[1].split()
            row["imin"] = g.parse_int(at, None, lo, "minimum")
            row["imax"] = g.parse_int(at, None, hi, "maximum")
        elif check[0] == "real":
            lo, hi = check[1].split()
            row["rmin"] = g.parse_float(at, None, lo, "minimum")
            row["rmax"] = g.parse_float(at, None, hi, "maximum")
        elif check[0] == "list":
            # {p} in the table's name gives each port a table of its own.
            for port in (0, 1):
                name = check[1].replace("{p}", str(min(port, t["ports"] - 1)))
                if name not in t["tables"]:
                    g.fail(*at, f"allowed-value table '{name}' is missing")
                row["table"][port] = t["table_order"].index(name)
        row["partners"] = [param(at, n.strip())["id"] for n in r["partners"].split(";") if n.strip()]
        row["writes"] = [_write(g, t, at, w) for w in r["writes"].split(";") if w.strip()]
        row["updaters"] = [u.strip() for u in r["updaters"].split(";") if u.strip()]
        rows["setters"].append(row)

    for at, r in data.family_rows("getters"):
        p = param(at, r["name"])
        if not any(c["name"] == p["name"] for c in t["dispatch"]):
            continue
        if r["kind"] not in GETTER_KINDS:
            g.fail(*at, f"unknown getter kind '{r['kind']}'")
        row = dict(name=p["name"], id=p["id"], form=p["form"], kind=GETTER_KINDS[r["kind"]],
                   value=g.parse_int(at, None, r["value"] or "0", "value"), design=[-1, -1],
                   type=g.parse_int(at, None, r["type"] or "0", "type"), body=r["body"])
        if r["design"]:
            row["design"] = _design_indexes(g, t, at, r["design"])
        rows["getters"].append(row)

    for at, r in data.rows("access_constants")[1]:
        if r["form"] not in g.FORMS or r["form"] == "array":
            g.fail(*at, f"bad form '{r['form']}'")
        rows["constants"].append((r["name"], r["form"], g.parse_value(at, None, r["form"], r["value"], r["name"])))

    rows["routing"] = _routing(g, t)
    rows["setters"].sort(key=lambda r: r["id"])
    rows["getters"].sort(key=lambda r: r["id"])
    return rows


def emit_cpp(g, t, rows):
    a = t["applet"]
    out = [g.BANNER, '#include "AccessRowsEntry.h"\n\nnamespace vexa::tables {\nnamespace {\n\n']
    setter_lines = []
    for i, r in enumerate(rows["setters"]):
        for j, w in enumerate(r["writes"]):
            if w["map"]:
                entries = ", ".join(f"{{{'0' if k is None else k}, {v}, {'true' if k is None else 'false'}}}"
                                    for k, v in w["map"])
                out.append(f"constexpr MapEntry kMap{i}_{j}[] = {{{entries}}};\n")
        writes = []
        for j, w in enumerate(r["writes"]):
            m = f"kMap{i}_{j}" if w["map"] else "{}"
            host = w.get("host", 0)
            writes.append(f"    {{{{{w['design'][0]}, {w['design'][1]}}}, Conversion::{w['kind']}, "
                          f"{w['constant']}, {m}, {w['failure']}, {host}}},\n")
        if writes:
            out.append(f"constexpr DesignWrite kWrites{i}[] = {{\n{''.join(writes)}}};\n")
        if r["partners"]:
            out.append(f"constexpr std::int32_t kPartners{i}[] = {{{', '.join(map(str, r['partners']))}}};\n")
        if r["updaters"]:
            out.append(f"constexpr const char* kUpdaters{i}[] = {{{', '.join(g.cstr(u) for u in r['updaters'])}}};\n")
        setter_lines.append(
            f"    {{{g.cstr(r['name'])}, {r['id']}, ValueForm::{g.FORMS[r['form']]}, CheckKind::{r['check']}, "
            f"{g.cint(r['imin'])}, {g.cint(r['imax'])}, {g.cdouble(r['rmin'])}, {g.cdouble(r['rmax'])}, {{{r['table'][0]}, {r['table'][1]}}}, "
            f"{g.cstr(r['body'])}, {f'kWrites{i}' if r['writes'] else '{}'}, "
            f"{f'kPartners{i}' if r['partners'] else '{}'}, {'true' if r['shared'] else 'false'}, "
            f"{f'kUpdaters{i}' if r['updaters'] else '{}'}}},\n")
    out.append("\nconstexpr SetterRow kSetters[] = {\n" if setter_lines else "\n")
    if setter_lines:
        out.extend(setter_lines)
        out.append("};\n")
    getter_lines = [
        f"    {{{g.cstr(r['name'])}, {r['id']}, ValueForm::{g.FORMS[r['form']]}, GetterKind::{r['kind']}, "
        f"{g.cint(r['value'])}, {{{r['design'][0]}, {r['design'][1]}}}, {r['type']}, {g.cstr(r['body'])}}},\n"
        for r in rows["getters"]]
    if getter_lines:
        out.append("\nconstexpr GetterRow kGetters[] = {\n")
        out.extend(getter_lines)
        out.append("};\n")
    if rows["constants"]:
        out.append("\nconstexpr NamedConstant kAccessConstants[] = {\n")
        for name, form, value in rows["constants"]:
            out.append(f"    {{{g.cstr(name)}, ValueForm::{g.FORMS[form]}, {g.cvalue(form, value)}}},\n")
        out.append("};\n")
    routing = rows["routing"]
    if routing["signals"]:
        out.append("\nconstexpr SignalSelect kSignals[] = {\n")
        out.extend(f"    {{{code}, {select}}},\n" for code, select in routing["signals"])
        out.append("};\n")
    if routing["cameraCcsel"]:
        out.append("\nconstexpr CameraCcsel kCameraCcsel[] = {\n")
        out.extend(f"    {{{high}, {low}, {offset}}},\n" for high, low, offset in routing["cameraCcsel"])
        out.append("};\n")
    spans = [("kSetters", setter_lines), ("kGetters", getter_lines), ("kAccessConstants", rows["constants"])]
    body = ", ".join(name if present else "{}" for name, present in spans)
    base = routing["cameraSignalBase"]
    body += (f", {{{'kSignals' if routing['signals'] else '{}'}, "
             f"{'kCameraCcsel' if routing['cameraCcsel'] else '{}'}, {{{base[0]}, {base[1]}}}}}")
    out.append(f"\nconstexpr AccessRows kRows{{{body}}};\n\n}}  // namespace\n\n")
    out.append(f"const AccessRows& accessRows_{a}() {{ return kRows; }}\n\n}}  // namespace vexa::tables\n")
    return "".join(out)


def emit_header(g, t):
    a = t["applet"]
    return (g.BANNER + "#pragma once\n\n#include \"AccessRows.h\"\n\nnamespace vexa::tables {\n\n"
            f"// The setter and getter rows of {a}.\nconst AccessRows& accessRows_{a}();\n\n"
            "}  // namespace vexa::tables\n")


def write(g, t, rows, out_dir):
    g.write_if_changed(os.path.join(out_dir, "AccessRowsEntry.h"), emit_header(g, t))
    g.write_if_changed(os.path.join(out_dir, f"AccessRows_{t['applet']}.cpp"), emit_cpp(g, t, rows))
