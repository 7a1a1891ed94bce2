#!/usr/bin/env python3
"""Compiles every C++ source of the program, its tests and benchmarks for
Windows in syntax-only mode, with MinGW-w64's headers and C++ library and this
machine's Qt headers.

Nothing is linked and nothing runs: the point is that the _WIN32 side of every
#ifdef is parsed, so that a POSIX-only call, a Linux-only header or a missing
Windows include fails here instead of on the first Windows build. The fuzz
targets' sources are checked too: their properties are built into the tests
on Windows as well.

MinGW-w64 accepts some of what MSVC, the compiler of the real Windows build,
refuses: POSIX headers it ships (<unistd.h>, <dirent.h>, <pthread.h>,
<sys/time.h>, <strings.h>, <sys/stat.h>, ...) and the words ssize_t, __int128
and __attribute__. So the project's own files (.cpp and .h) are also read on
the lines that an MSVC build for Windows compiles (the side of each
#if/#ifdef on _WIN32, Q_OS_WIN, Q_OS_UNIX, __linux__, __GNUC__ and the like
that MSVC takes; both sides of any other condition), and such an include or
word there fails.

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
SOURCE_FOLDERS = ("src", "tests", "bench", "fuzz")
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

# Defines that a file's target gives it and the host build leaves out.
EXTRA_FLAGS = {
    # Built only with clang and libFuzzer on Linux; FVM_FUZZ_TARGET names the property.
    "fuzz/target_main.cpp": ['-DFVM_FUZZ_TARGET="amount"'],
}

# POSIX-only headers that MinGW-w64 ships, so the compile lets them through,
# while MSVC has them not or without their POSIX parts.
POSIX_HEADERS = {
    "unistd.h", "dirent.h", "pthread.h", "sched.h", "semaphore.h", "strings.h", "fcntl.h", "libgen.h", "utime.h",
    "sys/time.h", "sys/stat.h", "sys/types.h", "sys/mman.h", "sys/param.h", "sys/file.h", "sys/resource.h",
    "sys/select.h", "sys/socket.h", "sys/wait.h", "sys/uio.h", "sys/ioctl.h", "sys/statvfs.h", "poll.h",
    "dlfcn.h", "pwd.h", "grp.h", "termios.h", "fnmatch.h", "glob.h", "syslog.h",
}
NON_MSVC_WORDS = re.compile(r"\b(ssize_t|__int128|__int128_t|__uint128_t|__attribute__)\b")
# What an MSVC build for Windows defines (with a value for comparisons) and
# what it leaves undefined; a condition on any other name is taken both ways.
MSVC_DEFINED = {"_WIN32": 1, "_WIN64": 1, "WIN32": 1, "_MSC_VER": 1940, "Q_OS_WIN": 1, "Q_OS_WIN32": 1,
                "Q_OS_WIN64": 1, "Q_OS_WINDOWS": 1, "Q_CC_MSVC": 1940}
MSVC_UNDEFINED = {"__linux__", "__linux", "__unix__", "__unix", "__APPLE__", "__MACH__", "__GNUC__", "__clang__",
                  "__MINGW32__", "__MINGW64__", "__GLIBC__", "__CYGWIN__", "_POSIX_VERSION", "Q_OS_UNIX",
                  "Q_OS_LINUX", "Q_OS_MACOS", "Q_OS_DARWIN", "Q_CC_GNU", "Q_CC_CLANG", "Q_CC_MINGW"}
# A file's text with comments and the insides of strings and characters
# blanked (newlines kept, so line numbers stay).
CODE_NOISE = re.compile(r'R"(?P<d>[^(\s]*)\(.*?\)(?P=d)"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|'
                        r"//[^\n]*|/\*.*?\*/", re.DOTALL)
DIRECTIVE = re.compile(r"^\s*#\s*(\w+)(.*)$")
INCLUDE = re.compile(r'^\s*(?:<([^>]+)>|"([^"]+)")')

# Proof on every run that the guard is armed: with every include folder that
# any source gets, each canary must fail, and for the reason given. (A Linux
# header within reach fails too, on its glibc internals, so the reason counts.)
CANARIES = {
    "a Linux-only header": ("#include <dlfcn.h>\nint main() { return 0; }\n", "'dlfcn.h' file not found"),
    "a POSIX-only call": ("#include <unistd.h>\nint main() { return ::fork(); }\n",
                          "no member named 'fork' in the global namespace"),
    "a missing Windows include": ("int main() { return static_cast<int>(GetLastError()); }\n",
                                  "use of undeclared identifier 'GetLastError'"),
}

# The same for the reading of the project's files: each must be found, and
# what a guard keeps from MSVC must not.
MSVC_CANARIES = {
    "a POSIX-only header that MinGW-w64 has": ("#include <unistd.h>\n", "<unistd.h>"),
    "a POSIX-only header with its folder": ("#include <sys/stat.h>\n", "<sys/stat.h>"),
    "ssize_t": ("ssize_t n = 0;\n", "ssize_t"),
    "__int128": ("unsigned __int128 wide = 0;\n", "__int128"),
    "__attribute__": ("__attribute__((unused)) static int spare;\n", "__attribute__"),
    "a header outside a guard for another platform": (
        "#ifdef __linux__\n#else\n#include <dirent.h>\n#endif\n", "<dirent.h>"),
}
MSVC_GUARDED = {
    "a header guarded for Linux": "#ifndef Q_OS_WIN\n#include <unistd.h>\n#endif\n",
    "a word on the other side of a Windows guard": "#if defined(_WIN32) && !defined(__MINGW32__)\nint n;\n#else\n"
                                                  "ssize_t n;\n#endif\n",
    "a word in a comment or a string": "// ssize_t\nconst char* s = \"__attribute__\"; /* __int128 */\n",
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
    extra = EXTRA_FLAGS.get(str(source.relative_to(ROOT)), [])
    if source in flags:
        return flags[source] + extra
    for folder in source.parents:
        near = sorted(s for s in flags if folder in s.parents)
        if near:
            return flags[near[0]] + extra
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


def condition_value(kind, text):
    """The truth of an #if, #ifdef or #ifndef for an MSVC build for Windows;
    None when it depends on anything else."""
    if kind in ("ifdef", "ifndef"):
        name = text.strip()
        value = True if name in MSVC_DEFINED else False if name in MSVC_UNDEFINED else None
        return value if value is None or kind == "ifdef" else not value
    unknown = False

    def defined(match):
        nonlocal unknown
        name = match.group(1)
        if name in MSVC_DEFINED:
            return "1"
        if name in MSVC_UNDEFINED:
            return "0"
        unknown = True
        return "0"

    expression = re.sub(r"\bdefined\s*\(?\s*(\w+)\s*\)?", defined, text)

    def name(match):
        nonlocal unknown
        word = match.group(0)
        if word in MSVC_DEFINED:
            return str(MSVC_DEFINED[word])
        if word not in MSVC_UNDEFINED:
            unknown = True
        return "0"

    expression = re.sub(r"\b[A-Za-z_]\w*\b", name, expression)
    if unknown:
        return None
    expression = expression.replace("&&", " and ").replace("||", " or ")
    expression = re.sub(r"!(?!=)", " not ", expression)
    try:
        return bool(eval(expression, {"__builtins__": {}}))  # digits, operators and brackets only
    except Exception:
        return None


def msvc_findings(text):
    """What MSVC refuses and MinGW-w64 accepts, on the lines an MSVC build for
    Windows compiles: (line, what) pairs."""
    code = CODE_NOISE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
    # Includes name their header inside quotes or angle brackets: read from the original line.
    originals = text.splitlines()
    frames = []  # per open condition: [this branch compiled, an earlier branch surely taken]
    findings = []
    for number, line in enumerate(code.splitlines(), 1):
        directive = DIRECTIVE.match(line)
        word, rest = directive.groups() if directive else ("", "")
        if word in ("if", "ifdef", "ifndef"):
            value = condition_value(word, rest)
            frames.append([value is not False, value is True])
            continue
        if word == "elif" and frames:
            value = None if frames[-1][1] else condition_value("if", rest)
            frames[-1] = [not frames[-1][1] and value is not False, frames[-1][1] or value is True]
            continue
        if word == "else" and frames:
            frames[-1][0] = not frames[-1][1]
            continue
        if word == "endif" and frames:
            frames.pop()
            continue
        if not all(active for active, _ in frames):
            continue
        if word == "include":
            header = INCLUDE.match(originals[number - 1].split("include", 1)[1])
            name = header and (header.group(1) or header.group(2))
            if name in POSIX_HEADERS:
                findings.append((number, f"<{name}>"))
        for found in NON_MSVC_WORDS.findall(line):
            findings.append((number, found))
    return findings


def msvc_blind_spots():
    """The canaries of the reading that don't come out as they should."""
    wrong = [what for what, (text, found) in MSVC_CANARIES.items()
             if found not in [f for _, f in msvc_findings(text)]]
    wrong += [what for what, text in MSVC_GUARDED.items() if msvc_findings(text)]
    return wrong


def msvc_problems(files):
    problems = []
    for path in files:
        for number, what in msvc_findings(read(path)):
            problems.append(f"{path.relative_to(ROOT)}:{number}: {what}, which MSVC has not; keep it on the "
                            "other side of a platform guard (or in src/core/platform.cpp)")
    return problems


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
    blind = blind_spots(compiler, flags) + msvc_blind_spots()
    if blind:
        sys.exit("windows-guard: the guard is broken: it gets these wrong: " + ", ".join(blind))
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

    own_files = [(ROOT / f).resolve() for f in options.files] or project_files(["*.cpp", "*.h"])
    msvc = msvc_problems(own_files)
    for problem in msvc:
        print(problem)
    seconds = time.monotonic() - started
    if msvc and not failed:
        print(f"windows-guard: {len(msvc)} places that MSVC refuses ({seconds:.0f} s)")
        return 1
    if failed:
        print(f"windows-guard: {len(failed)} of {len(sources)} files do not compile for Windows ({seconds:.0f} s):")
        print("".join(f"  {s.relative_to(ROOT)}\n" for s in sorted(failed)), end="")
        return 1
    print(f"windows-guard: all {len(sources)} files compile for Windows ({seconds:.0f} s, {options.jobs} jobs)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
