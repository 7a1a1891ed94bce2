#!/usr/bin/env python3
"""Compiles every C++ source of the program, its tests and benchmarks for
Windows in syntax-only mode, with MinGW-w64's headers and C++ library and this
machine's Qt headers.

Nothing is linked and nothing runs: the point is that the _WIN32 side of every
#ifdef is parsed, so that a POSIX-only call, a Linux-only header or a missing
Windows include fails here instead of on the first Windows build.

Each file's flags (defines, project include folders, Qt's header folders,
warnings) come from the compile database of a host configure, so a new target,
define or library include folder is picked up by itself. A file that the host
build doesn't list (a Windows-only source) takes the flags of the nearest
listed file in its folder or above.

The compiler is clang, targeting MinGW-w64 with the headers and libstdc++ of
Debian's MinGW-w64 GCC (its posix-threads flavour, as std::thread needs):
the same Windows headers and library as that GCC, in less than half its
time: clang loads a precompiled header lazily where GCC reads all of it for
each file, and the header keeps the templates it instantiates.

Speed: the Qt headers that the project includes are precompiled once per set of
Qt flags and put in front of every file of that set. They are Qt headers only,
and a set whose Qt headers would bring in <windows.h> goes without, so the
precompiled part hides no missing Windows include. (A missing Qt include it may
hide is the Linux build's to catch: the headers are the same.)

Usage: scripts/windows-guard.sh [-j N] [FILE...]
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
WORK = ROOT / "build-windows-guard"
SOURCE_FOLDERS = ("src", "tests", "bench")
COMPILERS = ("clang++-14", "clang++")
MINGW_GCC = Path("/usr/lib/gcc/x86_64-w64-mingw32")
MINGW_ROOT = Path("/usr/x86_64-w64-mingw32")
MOCS = ("/usr/lib/qt6/libexec/moc", "/usr/lib/qt6/bin/moc")

# What a Windows build adds to every file: Qt defines UNICODE, _UNICODE and
# WIN32 for its users there, and libharu comes as a DLL from vcpkg.
WINDOWS_FLAGS = ["-DUNICODE", "-D_UNICODE", "-DWIN32", "-DHPDF_DLL"]
GUARD_FLAGS = ["-Wall", "-Wextra", "-Werror"]

# /usr/include itself must never be on the path: MinGW would then find the
# Linux <sys/mman.h>, <dlfcn.h> and the rest, which is what the guard is there
# to catch. The headers of the libraries the program uses are linked into a
# folder of their own instead. A new library whose headers lie directly in
# /usr/include needs its entry here, and so does one whose folder the sources
# name in their includes (<minizip/unzip.h>); one that is included from within
# its own folder comes through the compile database.
SYSTEM_INCLUDE = Path("/usr/include")
LIBRARY_HEADERS = (
    "nlohmann", "sodium.h", "sodium", "hpdf*.h", "sqlite3.h", "sqlite3ext.h", "benchmark",
    "xlsxwriter.h", "xlsxwriter", "qrencode.h", "zlib.h", "zconf.h", "minizip",
)

# Proof on every run that the guard is armed: with every include folder that
# any source gets, each canary must fail, and for the reason given. (A Linux
# header within reach fails too, on its glibc internals, so the reason counts.)
CANARIES = {
    "a Linux-only header": ("#include <dlfcn.h>\nint main() { return 0; }\n", "'dlfcn.h' file not found"),
    "a POSIX-only call": ("#include <unistd.h>\nint main() { return ::fork(); }\n",
                          "no member named 'fork' in the global namespace"),
}

QT_INCLUDE = re.compile(r"^\s*#\s*include\s*<(Q[\w/.]*)>", re.MULTILINE)
MOC_INCLUDE = re.compile(r'^\s*#\s*include\s*"(moc_[\w.-]+\.cpp|[\w.-]+\.moc)"', re.MULTILINE)
WINDOWS_H_CHECK = '#ifdef _WINDOWS_\n#error "these Qt headers bring in windows.h"\n#endif\n'
PRECOMPILE_FROM = 3  # files of one Qt flag set before a precompiled header pays


def find_tool(candidates, what):
    for name in candidates:
        path = shutil.which(name)
        if path:
            return path
    sys.exit(f"windows-guard: {what} not found ({', '.join(candidates)}); "
             "run: bash scripts/install-deps.sh --with-windows")


def mingw_target_flags():
    """The target and MinGW-w64's own headers, in place of the host's."""
    if not (MINGW_ROOT / "include" / "windows.h").is_file():
        sys.exit("windows-guard: MinGW-w64's headers not found; run: bash scripts/install-deps.sh --with-windows")
    versions = sorted(MINGW_GCC.glob("*-posix/include/c++"), key=lambda p: p.parent.parent.name)
    if not versions:
        sys.exit("windows-guard: the C++ library of MinGW-w64's GCC (posix threads) not found; "
                 "run: bash scripts/install-deps.sh --with-windows")
    library = versions[-1]
    # The sysroot keeps the host's /usr/include off the path; clang adds its
    # include folder and its own intrinsics.
    flags = ["--target=x86_64-w64-mingw32", f"--sysroot={MINGW_ROOT}", "-nostdinc++"]
    for folder in (library, library / "x86_64-w64-mingw32", library / "backward"):
        flags += ["-isystem", str(folder)]
    return flags


def read(path):
    return path.read_text(encoding="utf-8", errors="replace")


def run(cmd):
    # Untranslated messages with plain quotes, whatever the machine's locale.
    return subprocess.run(cmd, capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))


def host_compile_database():
    """A host configure (no build) lists every target's compile flags."""
    host = WORK / "host"
    result = run(["cmake", "-S", str(ROOT), "-B", str(host), "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                  "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON", "-DFVM_BUILD_TESTS=ON", "-DFVM_BUILD_BENCHMARKS=ON"])
    if result.returncode != 0:
        sys.exit("windows-guard: the host configure failed:\n" + result.stdout + result.stderr)
    return json.loads((host / "compile_commands.json").read_text())


def link_library_headers():
    folder = WORK / "include"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for pattern in LIBRARY_HEADERS:
        for path in SYSTEM_INCLUDE.glob(pattern):
            (folder / path.name).symlink_to(path)
    return folder


def source_flags(entry, library_headers):
    """Keeps what says how to read the source; drops code generation and output."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    kept = []
    it = iter(args[1:])
    for arg in it:
        if arg in ("-o", "-c", "-MF", "-MT", "-MQ"):
            next(it, None)
        elif arg in ("-isystem", "-I"):
            kept += include_flag(arg, next(it, ""))
        elif arg.startswith("-I"):
            kept += include_flag("-I", arg[2:])
        elif arg in ("-D", "-U"):
            kept.append(arg + next(it, ""))
        elif arg.startswith(("-D", "-U", "-std=", "-W")) and not arg.startswith("-Wl,"):
            kept.append(arg)
    return kept + ["-isystem", str(library_headers)]


def include_flag(kind, folder):
    path = Path(folder)
    # Linux's mkspec and the host build's moc folders say nothing about Windows.
    if path == SYSTEM_INCLUDE or "mkspecs" in path.parts or path.parent.name.endswith("_autogen"):
        return []
    return ["-isystem", folder] if kind == "-isystem" else ["-I" + folder]


def flags_by_source(database, library_headers):
    flags = {}
    for entry in database:
        source = Path(entry["directory"], entry["file"]).resolve()
        if ROOT in source.parents and WORK not in source.parents:
            flags[source] = source_flags(entry, library_headers)
    return flags


def nearest_flags(source, flags):
    if source in flags:
        return flags[source]
    for folder in source.parents:
        near = sorted(s for s in flags if folder in s.parents)
        if near:
            return flags[near[0]]
    sys.exit(f"windows-guard: no compile flags known for {source}")


def project_files(patterns):
    return sorted(p for folder in SOURCE_FOLDERS for pattern in patterns for p in (ROOT / folder).rglob(pattern))


def include_folders(flags):
    return [Path(flags[i + 1]) for i, f in enumerate(flags) if f == "-isystem"] + [
        Path(f[2:]) for f in flags if f.startswith("-I")]


def qt_flag_set(flags):
    """What a precompiled Qt header depends on; files alike in it share one."""
    return tuple(f for f in flags if f.startswith(("-std=", "-W", "-DQT_", "-UQT_", "-DNDEBUG"))) + tuple(
        str(p) for p in include_folders(flags) if "qt6" in p.parts)


def precompile(flags, qt_headers, folder, compiler):
    """The project's Qt headers that these flags can reach, precompiled."""
    reachable = [h for h in qt_headers if any((d / h).is_file() for d in include_folders(flags))]
    folder.mkdir(parents=True, exist_ok=True)
    header = folder / "qt_headers.h"
    header.write_text("".join(f"#include <{h}>\n" for h in reachable) + WINDOWS_H_CHECK)
    # Templates the headers use are instantiated once here, not again in
    # every file that includes them.
    result = run([*compiler, *flags, *WINDOWS_FLAGS, *GUARD_FLAGS, "-fpch-instantiate-templates", "-x", "c++-header",
                  str(header), "-o", str(header) + ".pch"])
    if result.returncode != 0:
        print(f"windows-guard: compiling without precompiled Qt headers for {folder.name}:\n{result.stderr}")
        return None
    return Path(str(header) + ".pch")


def generate_mocs(source, flags, moc, predefs):
    """The moc output a source includes, made with the Windows compiler's macros."""
    wanted = MOC_INCLUDE.findall(read(source))
    if not wanted:
        return [], ""
    out = WORK / "moc" / source.relative_to(ROOT).with_suffix("")
    out.mkdir(parents=True, exist_ok=True)
    moc_flags = ["--include", str(predefs), *WINDOWS_FLAGS] + [f for f in flags if f.startswith(("-D", "-I"))] + [
        "-I" + str(p) for p in include_folders(flags)]
    for name in wanted:
        input_file = source if name.endswith(".moc") else source.with_name(name[len("moc_"):-len(".cpp")] + ".h")
        result = run([moc, *moc_flags, "-o", str(out / name), str(input_file)])
        if result.returncode != 0:
            return None, f"moc {input_file.name} failed:\n{result.stderr}"
    return ["-I" + str(out)], ""


def check(source, flags, pch, tools):
    compiler, moc, predefs = tools
    moc_flags, error = generate_mocs(source, flags, moc, predefs)
    if moc_flags is None:
        return source, 1, error
    header = pch.result() if pch else None
    front = ["-include-pch", str(header)] if header else []
    result = run([*compiler, *flags, *WINDOWS_FLAGS, *moc_flags, *front, *GUARD_FLAGS, "-fsyntax-only", str(source)])
    return source, result.returncode, result.stderr


def compiler_predefs(compiler):
    """The compiler's own macros (_WIN32 among them), for moc."""
    predefs = WORK / "moc_predefs.h"
    predefs.write_text(run([*compiler, "-std=c++20", "-dM", "-E", "-x", "c++", os.devnull]).stdout)
    return predefs


def blind_spots(compiler, flags):
    """The canaries that don't fail as they should: each one means the guard
    lets such faults through."""
    folders = sorted({str(p) for f in flags.values() for p in include_folders(f)})
    blind = []
    with tempfile.TemporaryDirectory() as scratch:
        for what, (text, reason) in CANARIES.items():
            probe = Path(scratch, "canary.cpp")
            probe.write_text(text)
            result = run([*compiler, *(x for d in folders for x in ("-isystem", d)), *WINDOWS_FLAGS, *GUARD_FLAGS,
                          "-fsyntax-only", str(probe)])
            if result.returncode == 0 or reason not in result.stderr:
                blind.append(what)
    return blind


def main():
    parser = argparse.ArgumentParser(description="Syntax-only Windows compile of every source.")
    parser.add_argument("-j", "--jobs", type=int, default=len(os.sched_getaffinity(0)))  # as nproc counts
    parser.add_argument("files", nargs="*", help="only these sources, from the repository's root (default: every "
                        ".cpp under " + ", ".join(SOURCE_FOLDERS) + ")")
    options = parser.parse_args()

    started = time.monotonic()
    compiler = [find_tool(COMPILERS, "clang"), *mingw_target_flags()]
    moc = find_tool(MOCS, "Qt's moc")
    database = host_compile_database()
    flags = flags_by_source(database, link_library_headers())
    blind = blind_spots(compiler, flags)
    if blind:
        sys.exit("windows-guard: the guard is broken: it lets through " + " and ".join(blind))
    sources = [(ROOT / f).resolve() for f in options.files] or project_files(["*.cpp"])
    groups = {}
    for source in sources:
        groups.setdefault(qt_flag_set(nearest_flags(source, flags)), []).append(source)
    qt_headers = sorted({h for f in project_files(["*.h", "*.cpp"]) for h in QT_INCLUDE.findall(read(f))})
    tools = (compiler, moc, compiler_predefs(compiler))

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        # Precompiled headers first: the files of a group wait for theirs, and
        # the pool hands out work in order, so no worker waits on queued work.
        pchs = {key: pool.submit(precompile, nearest_flags(members[0], flags), qt_headers,
                                 WORK / "pch" / str(n), compiler)
                for n, (key, members) in enumerate(groups.items()) if len(members) >= PRECOMPILE_FROM}
        ordered = sorted(groups.items(), key=lambda item: item[0] in pchs)
        jobs = [pool.submit(check, s, nearest_flags(s, flags), pchs.get(key), tools)
                for key, members in ordered for s in members]
        for job in concurrent.futures.as_completed(jobs):
            source, code, output = job.result()
            if code != 0:
                failed.append(source)
                print(f"--- {source.relative_to(ROOT)}\n{output}", end="", flush=True)

    seconds = time.monotonic() - started
    if failed:
        print(f"windows-guard: {len(failed)} of {len(sources)} files do not compile for Windows ({seconds:.0f} s):")
        print("".join(f"  {s.relative_to(ROOT)}\n" for s in sorted(failed)), end="")
        return 1
    print(f"windows-guard: all {len(sources)} files compile for Windows ({seconds:.0f} s, {options.jobs} jobs)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
