#!/usr/bin/env python3
"""Writes the facts the tests read about every applet of the manifest into one C++ source.

Usage:
  facts.py --data DIR --manifest FILE --out FILE

Per applet: its manifest line (family, ports, trigger process, reference), the counts its
applet.json states (merged with its reference's), and what families/<family>/expected.json
states for the family ("family") and for the applet ("applets" -> name). A key stated in
more than one of these places stops the run, as does an applet of a family with an
expected.json that names no entry for it. The source defines vexa::facts::applets(),
declared in tests/core/AppletFacts.h.
"""

import argparse
import os
import sys

import applet_data
import generate as g


def applet_facts(data_root, manifest, name):
    entry = manifest[name]
    data = applet_data.AppletData(g, data_root, manifest, name)
    meta_src, meta = data.meta()
    facts, where = {}, {}

    def add(src, key, value):
        if key in facts:
            g.fail(src, 1, f"{name}: {key} is stated in {where[key]} already")
        if isinstance(value, bool) or not isinstance(value, (int, str)):
            g.fail(src, 1, f"{name}: {key} must be a number or a text")
        facts[key] = value
        where[key] = src

    for key, value in meta.get("counts", {}).items():
        add(meta_src.path, key, value)
    path = os.path.join(data_root, "families", entry["family"], "expected.json")
    if os.path.isfile(path):
        expected = g.Source(os.path.dirname(path), os.path.basename(path)).json()
        for key, value in expected.get("family", {}).items():
            add(path, key, value)
        if name not in expected.get("applets", {}):
            g.fail(path, 1, f"no entry for {name}")
        for key, value in expected["applets"][name].items():
            add(path, key, value)
    return entry, facts


def emit(entries):
    out = [g.BANNER.replace("generate.py", "facts.py"), '#include "AppletFacts.h"\n\n',
           "namespace vexa::tables {\n"]
    for entry, _ in entries:
        a = entry["applet"]
        out.append(f"const AppletTables& tables_{a}();\nconst AccessRows& accessRows_{a}();\n")
    out.append("}  // namespace vexa::tables\n\nnamespace vexa::facts {\nnamespace {\n\n")
    for i, (_, facts) in enumerate(entries):
        out.append(f"constexpr Fact kFacts{i}[] = {{\n")
        for key, value in facts.items():
            if isinstance(value, str):
                out.append(f"    {{{g.cstr(key)}, true, 0, {g.cstr(value)}}},\n")
            else:
                out.append(f"    {{{g.cstr(key)}, false, {g.cint(value)}, \"\"}},\n")
        out.append("};\n")
    out.append("\nconstexpr AppletFacts kApplets[] = {\n")
    for i, (entry, facts) in enumerate(entries):
        a = entry["applet"]
        span = f"kFacts{i}" if facts else "{}"
        out.append(f"    {{{g.cstr(a)}, {g.cstr(entry['family'])}, {entry['ports']}, {entry['trigger_process']}, "
                   f"{g.cstr(entry['reference'])}, &vexa::tables::tables_{a}, &vexa::tables::accessRows_{a}, "
                   f"{span}}},\n")
    out.append("};\n\n}  // namespace\n\nstd::span<const AppletFacts> applets() { return kApplets; }\n\n"
               "}  // namespace vexa::facts\n")
    return "".join(out)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--data", required=True)
    ap.add_argument("--manifest", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args(argv)
    try:
        manifest = applet_data.read_manifest(g, args.manifest)
        entries = [applet_facts(args.data, manifest, name) for name in manifest]
        g.write_if_changed(args.out, emit(entries))
    except g.DataError as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
