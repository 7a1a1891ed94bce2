#!/usr/bin/env bash
# Checks the Windows build's own files where a compile can't see them: that
# vcpkg accepts vcpkg.json at its pinned baseline (every port and feature it
# asks for exists there), that the installer's DLL step copies the right
# DLLs, run against a mock install of PE files made by MinGW-w64, and that the
# program's version resource compiles and says what it should.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --with-windows
python3 scripts/check_vcpkg_manifest.py
python3 scripts/check_windows_install.py
