#!/usr/bin/env python3
"""Runs the Windows packaging's own steps on Linux: the installer's DLL step
(packaging/InstallRuntimeDlls.cmake) against a mock install made of real PE
files, and the program's resource script (packaging/WindowsResource.cmake)
through MinGW-w64's resource compiler.

The mock is what the installer finds after Qt's deploy step: the program and
copies of Qt's DLLs in bin/, Qt's plugins under plugins/, and vcpkg's folder
of DLLs with a second copy of Qt's beside the libraries (libjpeg, libwebp,
libsodium, libharu, ...). Each file is a small DLL or executable built by
MinGW-w64 that imports exactly the DLLs its real counterpart imports, for the
part this step cares about. CMake's own Windows resolver (platform windows+pe,
with MinGW-w64's objdump reading the imports) follows them as it does on
Windows with dumpbin.

Checks that the step ends without an error and copies beside the program
exactly the DLLs the program and its plugins load from vcpkg's folder, and
nothing of Qt's a second time. Before that it checks that the mock shows the
fault the step once had: resolved with vcpkg's folder alone, the plugins' Qt
DLLs conflict with the program's.

The resource script must compile, and the version resource read back from
the compiled resource must name the product, its version as the program
shows it and the publisher, also one with a quote and a letter outside ASCII.

Usage: scripts/check_windows_install.py
"""

import re

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
STEP = ROOT / "packaging" / "InstallRuntimeDlls.cmake"
RESOURCE = ROOT / "packaging" / "WindowsResource.cmake"
WINDRES = "x86_64-w64-mingw32-windres"
COMPILERS = ("x86_64-w64-mingw32-gcc-posix", "x86_64-w64-mingw32-gcc")
OBJDUMP = "x86_64-w64-mingw32-objdump"

# Every DLL of the mock and what it imports. Qt's come from vcpkg's folder and,
# copied by the deploy step, also stand beside the program.
VCPKG_DLLS = {
    "Qt6Core.dll": ["zlib1.dll"],
    "Qt6Gui.dll": ["Qt6Core.dll", "libpng16.dll"],
    "Qt6Widgets.dll": ["Qt6Gui.dll", "Qt6Core.dll"],
    "Qt6Sql.dll": ["Qt6Core.dll"],
    "zlib1.dll": [],
    "libpng16.dll": ["zlib1.dll"],
    "jpeg62.dll": [],
    "libsharpyuv.dll": [],
    "libwebp.dll": ["libsharpyuv.dll"],
    "libwebpdemux.dll": ["libwebp.dll"],
    "libsodium.dll": [],
    "hpdf.dll": ["zlib1.dll", "libpng16.dll"],
    "sqlite3.dll": [],
    "unused.dll": [],  # in vcpkg's folder, loaded by nothing
}
DEPLOYED_QT = ["Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "Qt6Sql.dll"]
PROGRAM = ("bin/flonkerveld-manager.exe", ["Qt6Widgets.dll", "Qt6Gui.dll", "Qt6Core.dll", "Qt6Sql.dll",
                                           "libsodium.dll", "hpdf.dll", "sqlite3.dll"])
PLUGINS = {
    "plugins/platforms/qwindows.dll": ["Qt6Gui.dll", "Qt6Core.dll"],
    "plugins/imageformats/qjpeg.dll": ["Qt6Gui.dll", "Qt6Core.dll", "jpeg62.dll"],
    "plugins/imageformats/qwebp.dll": ["Qt6Gui.dll", "Qt6Core.dll", "libwebpdemux.dll", "libwebp.dll"],
    "plugins/sqldrivers/qsqlite.dll": ["Qt6Sql.dll", "Qt6Core.dll", "sqlite3.dll"],
}
# What the step must copy beside the program: every DLL from vcpkg's folder
# that something installed loads, apart from Qt's, which are there already.
EXPECTED = {"zlib1.dll", "libpng16.dll", "jpeg62.dll", "libsharpyuv.dll", "libwebp.dll", "libwebpdemux.dll",
            "libsodium.dll", "hpdf.dll", "sqlite3.dll"}


def compiler():
    return next((c for c in COMPILERS if shutil.which(c)), COMPILERS[0])


def run(cmd, **kwargs):
    return subprocess.run(cmd, capture_output=True, text=True, **kwargs)


def symbol(name):
    return "fn_" + "".join(c if c.isalnum() else "_" for c in Path(name).stem)


def build_pe(path, imports, libraries, executable=False):
    """A PE file at path that calls one function of each DLL it imports."""
    path.parent.mkdir(parents=True, exist_ok=True)
    calls = "".join(f"extern int {symbol(i)}(void);\n" for i in imports)
    body = " + ".join(f"{symbol(i)}()" for i in imports) or "0"
    if executable:
        source = calls + f"int mainCRTStartup(void) {{ return {body}; }}\n"
        flags = ["-e", "mainCRTStartup"]
    else:
        source = calls + (f"__declspec(dllexport) int {symbol(path.name)}(void) {{ return 1 + {body}; }}\n"
                          "int __stdcall DllMainCRTStartup(void* m, unsigned r, void* x) "
                          "{ (void)m; (void)r; (void)x; return 1; }\n")
        flags = ["-shared", "-e", "DllMainCRTStartup"]
    c_file = path.with_suffix(".c")
    c_file.write_text(source)
    # No C runtime and no system DLLs: the mock's imports are only its own.
    result = run([compiler(), "-nostdlib", "-O1", *flags, "-o", str(path), str(c_file),
                  *(str(libraries[i]) for i in imports)])
    c_file.unlink()
    if result.returncode != 0:
        sys.exit(f"check-windows-install: {path.name} could not be built:\n{result.stderr}")


def make_mock(root):
    vcpkg = root / "vcpkg" / "bin"
    built = {}
    remaining = dict(VCPKG_DLLS)
    while remaining:  # dependencies first
        for name, imports in list(remaining.items()):
            if all(i in built for i in imports):
                build_pe(vcpkg / name, imports, built)
                built[name] = vcpkg / name
                del remaining[name]
    install = root / "install"
    for name in DEPLOYED_QT:
        (install / "bin").mkdir(parents=True, exist_ok=True)
        shutil.copy2(vcpkg / name, install / "bin" / name)
    build_pe(install / PROGRAM[0], PROGRAM[1], built, executable=True)
    for plugin, imports in PLUGINS.items():
        build_pe(install / plugin, imports, built)
    # Windows finds a file whatever the case of its name; CMake's resolver
    # there looks for the imported names in lower case, so on Linux the files
    # take those names (their import tables keep the names as linked).
    for path in root.rglob("*"):
        if path.is_file() and path.name != path.name.lower():
            path.rename(path.with_name(path.name.lower()))
    return install, vcpkg


def resolver_flags():
    return ["-DCMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM=windows+pe", "-DCMAKE_GET_RUNTIME_DEPENDENCIES_TOOL=objdump",
            f"-DCMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND={shutil.which(OBJDUMP)}"]


def mock_shows_the_conflict(root, install, vcpkg):
    """The mock is realistic: resolved in vcpkg's folder alone, the plugins'
    Qt DLLs are vcpkg's copies and conflict with the program's."""
    script = root / "vcpkg-folder-alone.cmake"
    script.write_text(f"""
file(GLOB_RECURSE plugins "{install}/plugins/*.dll")
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES "{install / PROGRAM[0]}" LIBRARIES ${{plugins}}
  DIRECTORIES "{vcpkg}" RESOLVED_DEPENDENCIES_VAR resolved)
""")
    result = run(["cmake", *resolver_flags(), "-P", str(script)])
    return result.returncode != 0 and "multiple conflicting paths found for qt6core.dll" in result.stderr.lower()


def resource_problems(scratch):
    """What is wrong with the version resource, for the build's own values and
    for a publisher that needs care."""
    shown = re.search(r'APP_VERSION = QStringLiteral\("([^"]+)"\)', (ROOT / "src/core/constants.h").read_text())[1]
    project = (ROOT / "CMakeLists.txt").read_text()
    version = re.search(r"project\(\w+ VERSION ([0-9.]+)", project)[1]
    publisher = re.search(r'set\(FVM_PUBLISHER_LINE "([^"]+)"', project)[1]
    problems = []
    for who in (publisher, 'Uitgeverij "De Ster" \u00e9\u00e9n'):
        rc_file = scratch / "flonkerveld-manager.rc"
        result = run(["cmake", f"-DFVM_RC_FILE={rc_file}", f"-DFVM_RC_ICON={ROOT / 'assets' / 'FVM_icoon.ico'}",
                      f"-DFVM_RC_VERSION={version}", f"-DFVM_RC_PUBLISHER={who}", "-P", str(RESOURCE)])
        compiled = scratch / "flonkerveld-manager.res"
        if result.returncode == 0:
            result = run([WINDRES, "-i", str(rc_file), "-O", "res", "-o", str(compiled)])
        if result.returncode == 0:
            result = run([WINDRES, "-i", str(compiled), "-O", "rc"])
        if result.returncode != 0:
            problems.append(f"the resource for {who!r} doesn't compile:\n{result.stdout}{result.stderr}")
            continue
        # windres writes text outside ASCII as octal escapes of its UTF-16.
        read_back = re.sub(r"\\([0-7]{3})", lambda m: chr(int(m[1], 8)), result.stdout).replace('L"', '"')
        numbers = ", ".join((version.split(".") + ["0"] * 4)[:4])
        expected = {"FILEVERSION": f"FILEVERSION {numbers}", "ProductName": '"ProductName", "Flonkerveld Manager"',
                    "ProductVersion": f'"ProductVersion", "{shown}"',
                    "CompanyName": '"CompanyName", "' + who.replace('"', '""') + '"',
                    "the Dutch language": '"Translation", 0x413, 1200'}
        problems += [f"the resource for {who!r} lacks {what} ({text})" for what, text in expected.items()
                     if text not in read_back]
    return problems


def main():
    for tool in ("cmake", compiler(), OBJDUMP, WINDRES):
        if not shutil.which(tool):
            sys.exit(f"check-windows-install: {tool} not found; run: bash scripts/install-deps.sh --with-windows")
    with tempfile.TemporaryDirectory(prefix="fvm-install-mock-") as scratch:
        root = Path(scratch)
        install, vcpkg = make_mock(root)
        if not mock_shows_the_conflict(root, install, vcpkg):
            sys.exit("check-windows-install: the mock is broken: resolved in vcpkg's folder alone, its plugins' Qt "
                     "DLLs should conflict with the program's")
        before = {p.name for p in (install / "bin").iterdir()}
        result = run(["cmake", f"-DCMAKE_INSTALL_PREFIX={install}", f"-DFVM_LIBRARY_DIR={vcpkg}",
                      f"-DFVM_EXECUTABLE={PROGRAM[0]}", "-DFVM_BINDIR=bin", *resolver_flags(), "-P", str(STEP)])
        output = result.stdout + result.stderr
        if result.returncode != 0:
            print(f"check-windows-install: {STEP.name} failed on the mock install:\n{output}")
            return 1
        copied = {p.name for p in (install / "bin").iterdir()} - before
        problems = []
        if copied != {name.lower() for name in EXPECTED}:
            problems.append(f"copied {sorted(copied)}, expected {sorted(EXPECTED)}")
        if "CMake Warning" in output:
            problems.append("it warned:\n" + output)
        if problems:
            print(f"check-windows-install: {STEP.name} on the mock install: " + "; ".join(problems))
            return 1
        problems = resource_problems(root)
        if problems:
            print(f"check-windows-install: {RESOURCE.name}: " + "; ".join(problems))
            return 1
    print(f"check-windows-install: {RESOURCE.name} gives the version resource with the product, its version and "
          "the publisher")
    print(f"check-windows-install: {STEP.name} copies the {len(EXPECTED)} DLLs the program and its plugins load "
          "from vcpkg, and none of Qt's again")
    return 0


if __name__ == "__main__":
    sys.exit(main())
