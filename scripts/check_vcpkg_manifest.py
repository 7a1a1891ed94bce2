#!/usr/bin/env python3
"""Checks vcpkg.json against the registry's ports at the commit it pins.

vcpkg refuses a manifest that asks for a feature its port doesn't have at the
pinned builtin-baseline, and it does so before CMake's project(), on the
first Windows configure. The table of the registry's ports (their versions and
features at the commits read so far) is packaging/windows/vcpkg-ports.json
in the repository (or another one given with --ports); moving the baseline
means reading the ports at the new commit into it first.

Fails when:
- the manifest's builtin-baseline is not in the table (read the ports at that
  commit into the table first);
- a dependency names a port the table doesn't hold at that commit;
- a dependency asks for a feature its port doesn't have there.

Before it checks vcpkg.json it checks itself on small manifests of its own, so
a check that lets such a manifest through fails the run instead.

Usage: scripts/check_vcpkg_manifest.py [--ports FILE] [MANIFEST]
"""

import argparse
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TABLE = ROOT / "packaging" / "windows" / "vcpkg-ports.json"


def find_table():
    if TABLE.is_file():
        return TABLE
    sys.exit(f"check-vcpkg-manifest: the port table {TABLE} is missing; give one with --ports")


def problems(manifest, table):
    """What vcpkg would refuse in the manifest, as sentences; none when it is fine."""
    baseline = manifest.get("builtin-baseline")
    if not baseline:
        return ["vcpkg.json pins no builtin-baseline"]
    ports = table.get(baseline)
    if ports is None:
        return [f"the builtin-baseline {baseline} is not in the port table: read the registry's ports at that "
                f"commit into {TABLE} before moving the baseline there"]
    found = []
    for dependency in manifest.get("dependencies", []):
        name = dependency if isinstance(dependency, str) else dependency["name"]
        port = ports.get(name)
        if port is None:
            found.append(f"the port {name} is not in the port table at {baseline[:7]}: add it there")
            continue
        asked = [] if isinstance(dependency, str) else dependency.get("features", [])
        for feature in asked:
            feature = feature if isinstance(feature, str) else feature["name"]
            if feature not in port["features"]:
                found.append(f"{name} {port['version']} at the baseline {baseline[:7]} has no feature "
                             f"\"{feature}\" (it has: {', '.join(port['features']) or 'none'})")
    return found


def self_check():
    """Small manifests with a known verdict; returns what the check gets wrong."""
    table = {"b1": {"qtbase": {"version": "1.0", "features": ["gui", "widgets"]}, "libsodium": {
        "version": "2.0", "features": []}}}

    def manifest(baseline, *dependencies):
        return {"builtin-baseline": baseline, "dependencies": list(dependencies)}

    cases = {
        "a feature the port has": (manifest("b1", {"name": "qtbase", "features": ["gui", "widgets"]}, "libsodium"),
                                   None),
        "a feature missing at the baseline": (manifest("b1", {"name": "qtbase", "features": ["gui", "deploy"]}),
                                              'has no feature "deploy"'),
        "a baseline not in the table": (manifest("b2", "libsodium"), "is not in the port table"),
        "a port not in the table": (manifest("b1", "libharu"), "the port libharu is not in the port table"),
        "no baseline": ({"dependencies": ["libsodium"]}, "pins no builtin-baseline"),
    }
    wrong = []
    for what, (case, expected) in cases.items():
        found = problems(case, table)
        if (expected is None and found) or (expected is not None and not any(expected in p for p in found)):
            wrong.append(f"{what} gives {found or 'no problem'}")
    return wrong


def main():
    parser = argparse.ArgumentParser(description="Checks vcpkg.json against the registry's ports.")
    parser.add_argument("--ports", type=Path, help=f"the port table (default: {TABLE})")
    parser.add_argument("manifest", nargs="?", type=Path, default=ROOT / "vcpkg.json")
    options = parser.parse_args()

    wrong = self_check()
    if wrong:
        sys.exit("check-vcpkg-manifest: the check is broken: " + "; ".join(wrong))
    table_file = options.ports or find_table()
    table = json.loads(table_file.read_text(encoding="utf-8"))
    manifest = json.loads(options.manifest.read_text(encoding="utf-8"))
    found = problems(manifest, table)
    if found:
        print(f"check-vcpkg-manifest: vcpkg would refuse {options.manifest.name} (ports from {table_file}):")
        print("".join(f"  {p}\n" for p in found), end="")
        return 1
    baseline = manifest["builtin-baseline"]
    print(f"check-vcpkg-manifest: every port and feature of {options.manifest.name} is in the registry at "
          f"{baseline[:7]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
