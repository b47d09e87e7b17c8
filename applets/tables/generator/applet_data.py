"""Where an applet's lists come from: the applet manifest, the family's reference applet
and the applet's difference file.

The manifest (applets/manifest.csv) lists every applet with its family, port count,
trigger process and reference applet. A reference applet (one whose reference is itself)
keeps whole lists under applets/<applet>/; every other applet of the family holds a
partial applet.json and a difference file, differences.txt, that edits the reference's
lists:

    [<list>]
    omit    <key>
    after   <key> | <row>
    first   <row>
    replace <key> | <row>
    set     <key> | <column>=<value>

<list> is a list file's name without its extension. <key> names a row by its key columns
(KEYS below), comma-separated as in the list; <row> is a whole row in the list's columns
(a plain name in the .txt lists); `first` puts a row at the top. Edits run in file order on the list as edited so far,
so an edit may name a row that an earlier one inserted. An edit naming a row that is not
there, or inserting or replacing with a row whose key is there already, stops the run
with the difference file and line.

Every row keeps where it came from ((path, line) of the reference file or of the edit)
for the messages of the checks that follow the merge. Imported by generate.py; failures
raise its DataError.
"""

import csv
import io
import os
import re

MANIFEST_COLUMNS = ["applet", "family", "ports", "trigger_process", "reference"]
DIFFERENCES = "differences.txt"
META = "applet.json"

# list name -> (file, columns or None for a list of names, key columns)
LISTS = {
    "catalogue": ("catalogue.txt", None, ("name",)),
    "design_parameters": ("design_parameters.txt", None, ("name",)),
    "start_values": ("start_values.csv", ["name", "form", "requested", "port0", "port1"], ("name", "requested")),
    "defaults": ("defaults.csv", ["name", "port0", "port1"], ("name",)),
    "config_keys": ("config_keys.csv", ["name", "form", "read"], ("name",)),
    "value_tables": ("value_tables.csv", ["table", "display", "value", "symbol"], ("table", "value")),
    "descriptions": ("descriptions.csv", ["kind", "name", "parent", "access", "min", "max", "inc", "table", "rows",
                                          "elements", "initial", "unit", "label", "attribute", "port"],
                     ("name", "port")),
    "access_constants": ("access_constants.csv", ["name", "form", "value"], ("name",)),
    "setters": ("setters.csv", ["name", "check", "body", "partners", "shared", "writes", "updaters"], ("name",)),
    "getters": ("getters.csv", ["name", "kind", "value", "design", "type", "body"], ("name",)),
    "parameters": ("parameters.csv", ["name", "id", "form", "read_only", "get", "description"], ("name",)),
}
# key columns that a key may leave out at its end (they are empty then): a description row of
# every port is named by its name alone
OPTIONAL_KEY_COLUMNS = ("port",)
# lists an applet may lack (an empty list then)
OPTIONAL_LISTS = ("access_constants", "setters", "getters", "parameters")
VERBS = {"omit": "leave out", "after": "insert after", "first": "insert", "replace": "replace",
         "set": "override"}


def read_manifest(g, path):
    """The manifest's entries by applet name, checked: names, families, numbers, and every
    reference an applet of the same family that is its own reference."""
    src = g.Source(os.path.dirname(path), os.path.basename(path))
    entries = {}
    for line, r in src.csv(MANIFEST_COLUMNS):
        name = r["applet"]
        if not re.fullmatch(r"[a-z][a-z0-9_]*", name):
            g.fail(src.path, line, f"bad applet name '{name}'")
        if name in entries:
            g.fail(src.path, line, f"duplicate applet {name}")
        if r["family"] not in g.FAMILIES:
            g.fail(src.path, line, f"unknown family '{r['family']}'")
        ports = g.parse_int(src, line, r["ports"], "ports")
        if ports not in (1, 2):
            g.fail(src.path, line, f"ports {ports} is not 1 or 2")
        process = g.parse_int(src, line, r["trigger_process"], "trigger_process")
        if process < 0:
            g.fail(src.path, line, f"trigger_process {process} is negative")
        entries[name] = dict(applet=name, family=r["family"], ports=ports, trigger_process=process,
                             reference=r["reference"], at=(src.path, line))
    for e in entries.values():
        ref = entries.get(e["reference"])
        if ref is None:
            g.fail(*e["at"], f"reference {e['reference']} is not in the manifest")
        if ref["family"] != e["family"]:
            g.fail(*e["at"], f"reference {ref['applet']} is of family {ref['family']}, not {e['family']}")
        if ref["reference"] != ref["applet"]:
            g.fail(*e["at"], f"reference {ref['applet']} is not a reference applet "
                             f"(its own reference is {ref['reference']})")
    return entries


def parse_csv_line(g, at, text, count, what):
    fields = next(csv.reader(io.StringIO(text)), [])
    if len(fields) != count:
        g.fail(*at, f"{what} '{text}' must have {count} field{'s' if count != 1 else ''}")
    return fields


class AppletData:
    """The lists and constants of one applet of the manifest, merged."""

    def __init__(self, g, root, manifest, applet):
        self.g, self.root = g, root
        if applet not in manifest:
            raise g.DataError(f"{manifest_path(manifest)}:0: {applet} is not in the manifest")
        self.entry = e = manifest[applet]
        if not os.path.isdir(os.path.join(root, "families", e["family"])):
            g.fail(*e["at"], f"family folder families/{e['family']} is missing")
        self.folder = f"applets/{applet}"
        self.reference = f"applets/{e['reference']}"
        self.is_reference = e["reference"] == applet
        self.edits = {} if self.is_reference else self._read_differences()

    # ---------------------------------------------------------------- applet.json

    def meta(self):
        """The reference's applet.json with the applet's own keys over it (objects merged
        key by key, anything else replaced), and where to name it in messages."""
        ref = self.g.Source(self.root, f"{self.reference}/{META}")
        meta = ref.json()
        src = ref
        if not self.is_reference and os.path.isfile(os.path.join(self.root, self.folder, META)):
            src = self.g.Source(self.root, f"{self.folder}/{META}")
            meta = merge_json(meta, src.json())
        for key, where in (("family", meta), ("portCount", meta.get("info", {}))):
            if key in where:
                self.g.fail(src.path, 1, f"'{key}' is stated in the manifest, not here")
        meta.setdefault("info", {})["portCount"] = self.entry["ports"]
        return src, meta

    # ---------------------------------------------------------------- lists

    def rows(self, name, base=None):
        """(path for list-wide messages, [((path, line), row)]) of a list: the reference's
        file (or `base`, rows the caller assembled), edited by the difference file. A row
        is a name in .txt lists, else a dict of the columns."""
        file_name, columns, _ = LISTS[name]
        rel = f"{self.reference}/{file_name}"
        path = os.path.join(self.root, rel)
        if base is not None:
            rows = list(base)
        elif name in OPTIONAL_LISTS and not os.path.isfile(path):
            rows = []
        else:
            src = self.g.Source(self.root, rel)
            if columns is None:
                rows = [((src.path, line), text) for line, text in src.lines()]
            else:
                rows = [((src.path, line), r) for line, r in src.csv(columns)]
        if self.is_reference:
            return path, rows
        return os.path.join(self.root, self.folder, DIFFERENCES), self._apply(name, rows)

    def family_rows(self, name):
        """A list the family states (parameters, setters, getters): the family's rows, each
        replaced by the reference's row of the same name, the reference's other rows after
        them; then the difference file's edits."""
        _, columns, _ = LISTS[name]
        merged = {}
        for folder in (f"families/{self.entry['family']}", self.reference):
            rel = f"{folder}/{LISTS[name][0]}"
            if not os.path.isfile(os.path.join(self.root, rel)):
                continue
            src = self.g.Source(self.root, rel)
            seen = set()
            for line, r in src.csv(columns):
                if r["name"] in seen:
                    self.g.fail(src.path, line, f"duplicate name {r['name']}")
                seen.add(r["name"])
                merged[r["name"]] = ((src.path, line), r)
        return self.rows(name, base=merged.values())[1]

    # ---------------------------------------------------------------- differences

    def _read_differences(self):
        folder = os.path.join(self.root, self.folder)
        if not os.path.isdir(folder):
            self.g.fail(*self.entry["at"], f"data folder {self.folder} is missing")
        whole = sorted(f for f, _, _ in LISTS.values() if os.path.isfile(os.path.join(folder, f)))
        if whole:
            self.g.fail(os.path.join(folder, whole[0]), 1,
                        f"whole lists belong to the reference {self.entry['reference']}; "
                        f"state the differences in {DIFFERENCES}")
        src = self.g.Source(self.root, f"{self.folder}/{DIFFERENCES}")
        edits, section = {}, None
        for line, text in src.lines():
            at = (src.path, line)
            m = re.fullmatch(r"\[(\w+)\]", text)
            if m:
                section = m.group(1)
                if section not in LISTS:
                    self.g.fail(*at, f"unknown list [{section}]")
                if section in edits:
                    self.g.fail(*at, f"list [{section}] appears twice")
                edits[section] = []
                continue
            if section is None:
                self.g.fail(*at, "an edit before the first [list]")
            verb, _, rest = text.partition(" ")
            if verb not in VERBS:
                self.g.fail(*at, f"unknown edit '{verb}' (omit, after, first, replace or set)")
            if verb == "first":
                edits[section].append((at, verb, None, rest.strip()))
                continue
            key_text, bar, payload = (s.strip() for s in rest.partition("|"))
            if (verb == "omit") == bool(bar):
                self.g.fail(*at, f"'{verb}' takes " + ("a key only" if verb == "omit" else "<key> | <...>"))
            edits[section].append((at, verb, key_text, payload))
        return edits

    def _key(self, name, row):
        _, columns, key = LISTS[name]
        return (row,) if columns is None else tuple(row[k] for k in key)

    def _parse_key(self, name, at, text):
        _, columns, key = LISTS[name]
        if columns is None:
            return (text,)
        fields = next(csv.reader(io.StringIO(text)), [])
        left_out = key[len(fields):]
        if fields and left_out and all(k in OPTIONAL_KEY_COLUMNS for k in left_out):
            return tuple(fields) + ("",) * len(left_out)
        return tuple(parse_csv_line(self.g, at, text, len(key), f"key ({','.join(key)})"))

    def _parse_row(self, name, at, text):
        _, columns, _ = LISTS[name]
        if columns is None:
            if not text or "," in text or " " in text:
                self.g.fail(*at, f"bad name '{text}'")
            return text
        return dict(zip(columns, parse_csv_line(self.g, at, text, len(columns), "row")))

    def _apply(self, name, rows):
        _, columns, key_columns = LISTS[name]
        for at, verb, key_text, payload in self.edits.get(name, []):
            keys = [self._key(name, r) for _, r in rows]
            if verb == "first":
                key, i = None, -1
            else:
                key = self._parse_key(name, at, key_text)
                if key not in keys:
                    self.g.fail(*at, f"[{name}] no row {show_key(key)} to {VERBS[verb]}")
                i = keys.index(key)
            if verb == "omit":
                del rows[i]
                continue
            if verb == "set":
                column, eq, value = (s.strip() for s in payload.partition("="))
                if columns is None or not eq or column not in columns:
                    self.g.fail(*at, f"[{name}] '{payload}' must be <column>=<value> of "
                                     f"{','.join(columns or ['name'])}")
                if column in key_columns:
                    self.g.fail(*at, f"[{name}] {column} is a key column; replace the row instead")
                rows[i] = (at, dict(rows[i][1], **{column: value}))
                continue
            row = self._parse_row(name, at, payload)
            new_key = self._key(name, row)
            if new_key in keys and (verb != "replace" or new_key != key):
                self.g.fail(*at, f"[{name}] row {show_key(new_key)} is there already")
            if verb in ("after", "first"):
                rows.insert(i + 1, (at, row))
            else:
                rows[i] = (at, row)
        return rows


def show_key(key):
    """A key as an edit names it: its columns comma-separated, empty ones at the end left out."""
    shown = list(key)
    while len(shown) > 1 and shown[-1] == "":
        shown.pop()
    return ",".join(shown)


def manifest_path(manifest):
    return next(iter(manifest.values()))["at"][0] if manifest else "manifest"


def merge_json(base, over):
    out = dict(base)
    for k, v in over.items():
        out[k] = merge_json(out[k], v) if isinstance(v, dict) and isinstance(out.get(k), dict) else v
    return out
