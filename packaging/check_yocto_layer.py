#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
#
# Reads the Yocto layer packaging/yocto/meta-stampel as BitBake would, as far
# as this machine can without BitBake and openembedded-core, and checks it:
#
# - every line of layer.conf and of each recipe is a statement BitBake knows
#   (an assignment with one of its operators, inherit, include/require,
#   export, a shell or python function), every quoted value is closed, and
#   every inline python expression ${@...} compiles;
# - layer.conf: the collection, its pattern and priority, the series it is
#   compatible with, its dependency on core, and BBFILES and
#   BBFILE_PATTERN matching each recipe of the layer; a README beside it;
# - the recipe: named for the project's version, built from the checkout
#   the layer lies in (externalsrc: EXTERNALSRC, evaluated as BitBake would,
#   is the checkout), no source path under WORKDIR, no AUTOREV;
# - licences: the checksum of each file LIC_FILES_CHKSUM names, and, with
#   and without PACKAGECONFIG "static", a LICENSE of its own for every
#   package the recipe makes (the default ones and its own), each made of
#   the recipe's licences and none with the test driver's GPL-2.0;
# - RDEPENDS of the main package naming the base utilities (date, sh);
# - given a staged install (--stage ROOT, laid out as the recipe's
#   do_install leaves ${D}), which package each file lands in under
#   BitBake's rule (the first package in PACKAGES whose FILES matches it)
#   with openembedded-core's default FILES: the daemon, its init files and
#   the notices in stampel, the tools in stampel-tools, the library in
#   stampel-dev and stampel-staticdev, the man pages and the example
#   configuration in stampel-doc, and no file left in none.
#
# It prints one line per finding and exits 1 when there is any.
#
#   check_yocto_layer.py LAYER VERSION [--stage ROOT [--libdir LIBDIR]]
import argparse
import fnmatch
import glob
import hashlib
import os
import re
import sys

problems = []


def problem(text):
    problems.append(text)
    print("yocto: " + text)


# --- Reading BitBake files -------------------------------------------------

ASSIGNMENT = re.compile(
    r'^(?:export\s+)?(?P<name>[A-Za-z0-9_${}\-+.~/]+(?::[A-Za-z0-9_${}\-+.~/]+)*)'
    r'(?:\[(?P<flag>[A-Za-z0-9_\-+.]+)\])?'
    r'\s*(?P<op>\?\?=|\?=|:=|\+=|=\+|\.=|=\.|=)\s*(?P<value>.*)$')
FUNCTION = re.compile(r'^(?:(?:fakeroot\s+)?python\s+)?(?:fakeroot\s+)?[A-Za-z0-9_${}\-.:]*\s*\(\s*\)\s*\{\s*$')
KEYWORD = re.compile(r'^(inherit|include|require|addtask|deltask|addhandler|EXPORT_FUNCTIONS|unset)\b(.*)$')


class Statement:
    def __init__(self, path, line, name, flag, op, value):
        self.path, self.line, self.name, self.flag, self.op, self.value = path, line, name, flag, op, value


def inline_python(value):
    """The ${@...} expressions of a value, with braces balanced."""
    found, at = [], 0
    while True:
        start = value.find("${@", at)
        if start < 0:
            return found
        depth, i = 1, start + 3
        while i < len(value) and depth:
            depth += {"{": 1, "}": -1}.get(value[i], 0)
            i += 1
        if depth:
            return found + [None]
        found.append(value[start + 3:i - 1])
        at = i


def read_bitbake(path):
    """Statements, inherits and functions of one file; syntax faults are problems."""
    statements, inherits, functions = [], [], {}
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        number, text = i + 1, lines[i]
        i += 1
        if not text.strip() or text.lstrip().startswith("#"):
            continue
        # A logical line goes on while it ends with a backslash.
        while text.endswith("\\") and i < len(lines):
            text = text[:-1] + " " + lines[i].strip()
            i += 1
        if FUNCTION.match(text):
            body = []
            while i < len(lines) and lines[i].rstrip() != "}":
                body.append(lines[i])
                i += 1
            if i == len(lines):
                problem(f"{path}:{number}: the function is never closed by a line holding only }}")
            i += 1
            name = text.split("(")[0].split()[-1] if "(" in text else ""
            functions[name] = "\n".join(body)
            if text.startswith("python"):
                try:
                    compile("\n".join(line[4:] if line.startswith("    ") else line for line in body), path, "exec")
                except SyntaxError as e:
                    problem(f"{path}:{number}: python function does not compile: {e}")
            for expression in inline_python("\n".join(body)):
                check_expression(path, number, expression)
            continue
        keyword = KEYWORD.match(text)
        if keyword:
            if keyword.group(1) == "inherit":
                inherits.extend(keyword.group(2).split())
            continue
        m = ASSIGNMENT.match(text)
        if not m:
            problem(f"{path}:{number}: not a BitBake statement: {text}")
            continue
        raw = m.group("value").strip()
        if len(raw) < 2 or raw[0] not in "\"'" or raw[-1] != raw[0]:
            problem(f"{path}:{number}: the value of {m.group('name')} is not one quoted string: {raw}")
            continue
        value = raw[1:-1]
        if raw[0] in value:
            problem(f"{path}:{number}: the value of {m.group('name')} holds its own quote")
        for expression in inline_python(value):
            check_expression(path, number, expression)
        statements.append(Statement(path, number, m.group("name"), m.group("flag"), m.group("op"), value))
    return statements, inherits, functions


def check_expression(path, number, expression):
    if expression is None:
        problem(f"{path}:{number}: an inline python expression ${{@...}} is never closed")
        return
    try:
        compile(expression, path, "eval")
    except SyntaxError as e:
        problem(f"{path}:{number}: inline python does not compile: {expression}: {e}")


# --- A small datastore: what the recipe's variables come to ------------------

class Utils:
    @staticmethod
    def contains(variable, checkvalues, truevalue, falsevalue, d):
        have = set((d.getVar(variable) or "").split())
        want = set(checkvalues.split()) if isinstance(checkvalues, str) else set(checkvalues)
        return truevalue if want <= have else falsevalue


class Bb:
    utils = Utils


class Data:
    """Variables set by the statements, over the defaults given; overrides
    `:PN...` of the packages and :append/:remove are applied as BitBake
    applies them at the end of parsing."""

    def __init__(self, defaults, statements):
        self.values = dict(defaults)
        self.appends, self.removes = {}, {}
        for s in statements:
            if s.flag:
                continue
            name = s.name.replace("${PN}", self.values.get("PN", "${PN}"))
            parts = name.split(":")
            if parts[-1] in ("append", "prepend", "remove"):
                base, kind = ":".join(parts[:-1]), parts[-1]
                target = {"append": self.appends, "prepend": self.appends, "remove": self.removes}[kind]
                target.setdefault(base, []).append(s.value)
                continue
            old = self.values.get(name)
            if s.op in ("=", ":="):
                self.values[name] = s.value
            elif s.op == "?=" or s.op == "??=":
                if old is None:
                    self.values[name] = s.value
            elif s.op == "+=":
                self.values[name] = (old + " " if old else "") + s.value
            elif s.op == "=+":
                self.values[name] = s.value + (" " + old if old else "")
            elif s.op == ".=":
                self.values[name] = (old or "") + s.value
            elif s.op == "=.":
                self.values[name] = s.value + (old or "")

    def raw(self, name):
        value = self.values.get(name)
        if value is None:
            return None
        for extra in self.appends.get(name, []):
            value += extra
        return value

    def getVar(self, name, expand=True):
        value = self.raw(name)
        if value is None:
            return None
        value = self.expand(value) if expand else value
        removed = set()
        for r in self.removes.get(name, []):
            removed.update(self.expand(r).split())
        if removed:
            value = " ".join(w for w in value.split() if w not in removed)
        return value

    def expand(self, value, depth=0):
        if depth > 20:
            raise ValueError("variables refer to each other in a circle")
        out, i = "", 0
        while i < len(value):
            if value.startswith("${@", i):
                expression = inline_python(value[i:])[0]
                result = eval(expression, {"bb": Bb, "d": self, "os": os, "oe": None})  # noqa: S307, the recipe's own code
                out += str(result)
                i += len(expression) + 4
            elif value.startswith("${", i):
                end = value.index("}", i)
                name = value[i + 2:end]
                inner = self.getVar(name, False)
                out += value[i:end + 1] if inner is None else self.expand(inner, depth + 1)
                i = end + 1
            else:
                out += value[i]
                i += 1
        return out


# openembedded-core's paths and the FILES of its default packages
# (meta/conf/bitbake.conf and the systemd class), as they come out with
# its default paths.
OE_PATHS = {
    "prefix": "/usr", "exec_prefix": "/usr", "bindir": "/usr/bin", "sbindir": "/usr/sbin",
    "libdir": "/usr/lib", "libexecdir": "/usr/libexec", "includedir": "/usr/include",
    "datadir": "/usr/share", "docdir": "/usr/share/doc", "mandir": "/usr/share/man",
    "infodir": "/usr/share/info", "sysconfdir": "/etc", "localstatedir": "/var",
    "sharedstatedir": "/com", "base_bindir": "/bin", "base_sbindir": "/sbin", "base_libdir": "/lib",
    "base_prefix": "", "systemd_system_unitdir": "/usr/lib/systemd/system", "SOLIBS": ".so.*",
    "SOLIBSDEV": ".so", "BPN": "stampel", "PN": "stampel", "VIRTUAL-RUNTIME_base-utils": "busybox",
    "PACKAGE_BEFORE_PN": "", "DISTRO_FEATURES": "sysvinit systemd",
}
OE_DEFAULT_PACKAGES = "${PN}-src ${PN}-dbg ${PN}-staticdev ${PN}-dev ${PN}-doc ${PN}-locale ${PACKAGE_BEFORE_PN} ${PN}"
OE_FILES = {
    "${PN}": "${bindir}/* ${sbindir}/* ${libexecdir}/* ${libdir}/lib*${SOLIBS} ${sysconfdir} ${sharedstatedir} "
             "${localstatedir} ${base_bindir}/* ${base_sbindir}/* ${base_libdir}/*${SOLIBS} ${datadir}/${BPN} "
             "${libdir}/${BPN}/* ${datadir}/pixmaps ${datadir}/applications ${systemd_system_unitdir}",
    "${PN}-dev": "${includedir} ${libdir}/lib*${SOLIBSDEV} ${libdir}/*.la ${libdir}/*.o ${libdir}/pkgconfig "
                 "${datadir}/pkgconfig ${datadir}/aclocal ${base_libdir}/*.o ${libdir}/cmake ${datadir}/cmake",
    "${PN}-staticdev": "${libdir}/*.a ${base_libdir}/*.a ${libdir}/${BPN}/*.a",
    "${PN}-doc": "${docdir} ${mandir} ${infodir} ${datadir}/gtk-doc ${datadir}/gnome/help",
    "${PN}-dbg": "/usr/src/debug ${bindir}/.debug ${sbindir}/.debug ${libdir}/.debug",
    "${PN}-src": "/usr/src/debug",
    "${PN}-locale": "${datadir}/locale",
}


def recipe_data(statements, packageconfig):
    defaults = dict(OE_PATHS)
    defaults["PACKAGES"] = OE_DEFAULT_PACKAGES
    for package, files in OE_FILES.items():
        defaults["FILES:" + package.replace("${PN}", "stampel")] = files
    data = Data(defaults, statements)
    data.values["PACKAGECONFIG"] = packageconfig
    return data


def owner(path, packages, data):
    """The first package whose FILES match `path`, as BitBake splits files."""
    for package in packages:
        for pattern in (data.getVar("FILES:" + package) or "").split():
            if fnmatch.fnmatchcase(path, pattern) or path.startswith(pattern.rstrip("/") + "/"):
                return package
    return None


LICENCE_WORD = re.compile(r"[A-Za-z0-9.+\-]+")


def licences(expression):
    return set(LICENCE_WORD.findall(expression)) - {"&", "|"}


# --- The checks -----------------------------------------------------------

def check_layer_conf(layer):
    conf = os.path.join(layer, "conf", "layer.conf")
    if not os.path.isfile(conf):
        problem("the layer has no conf/layer.conf")
        return None, []
    statements, _, _ = read_bitbake(conf)
    data = Data({"LAYERDIR": layer}, statements)
    collections = (data.getVar("BBFILE_COLLECTIONS") or "").split()
    if len(collections) != 1:
        problem(f"layer.conf names {len(collections)} collections, not one")
        return None, []
    name = collections[0]
    pattern = data.getVar("BBFILE_PATTERN_" + name)
    if not pattern:
        problem(f"layer.conf sets no BBFILE_PATTERN_{name}")
    priority = data.getVar("BBFILE_PRIORITY_" + name) or ""
    if not priority.isdigit():
        problem(f"BBFILE_PRIORITY_{name} is not a number: '{priority}'")
    if "core" not in (data.getVar("LAYERDEPENDS_" + name) or "").split():
        problem(f"LAYERDEPENDS_{name} does not name core")
    known = {"kirkstone", "langdale", "mickledore", "nanbield", "scarthgap", "styhead", "walnascar",
             "whinlatter"}
    series = (data.getVar("LAYERSERIES_COMPAT_" + name) or "").split()
    if not series or not set(series) <= known:
        problem(f"LAYERSERIES_COMPAT_{name} is '{' '.join(series)}', not release series of the core")
    if not (data.getVar("LAYERVERSION_" + name) or "").isdigit():
        problem(f"LAYERVERSION_{name} is not a number")
    if layer not in (data.getVar("BBPATH") or "").split(":"):
        problem("layer.conf does not add the layer to BBPATH")
    recipes = sorted(glob.glob(os.path.join(layer, "recipes-*", "*", "*.bb")))
    bbfiles = (data.getVar("BBFILES") or "").split()
    for recipe in recipes:
        if not any(fnmatch.fnmatchcase(recipe, g) for g in bbfiles):
            problem(f"BBFILES does not take {recipe}")
        if pattern and not re.match(pattern, recipe):
            problem(f"BBFILE_PATTERN_{name} does not match {recipe}")
    stray = [f for f in glob.glob(os.path.join(layer, "**", "*.bb*"), recursive=True)
             if not any(fnmatch.fnmatchcase(f, g) for g in bbfiles)]
    for f in stray:
        problem(f"{f} lies where BBFILES does not look")
    readmes = glob.glob(os.path.join(layer, "[Rr][Ee][Aa][Dd][Mm][Ee]*"))
    if not readmes or not open(sorted(readmes)[0], encoding="utf-8").read().strip():
        problem("the layer has no README")
    print(f"yocto: layer {name}, priority {priority}, series {' '.join(series)}, {len(recipes)} recipe(s)")
    return name, recipes


def check_recipe(recipe, checkout, version, stage):
    statements, inherits, functions = read_bitbake(recipe)
    expected = f"stampel_{version}.bb"
    if os.path.basename(recipe) != expected:
        problem(f"the recipe is {os.path.basename(recipe)}, not {expected}")
    for needed in ("externalsrc", "cmake", "pkgconfig", "update-rc.d", "systemd"):
        if needed not in inherits:
            problem(f"the recipe does not inherit {needed}")
    with open(recipe, encoding="utf-8") as f:
        text = f.read()
    if "AUTOREV" in text:
        problem("the recipe follows AUTOREV instead of a pinned commit")
    for s in statements:
        if s.name == "S" and "WORKDIR" in s.value:
            problem(f"{recipe}:{s.line}: S lies under WORKDIR; sources unpack into UNPACKDIR")
    for packageconfig in ("", "static"):
        data = recipe_data(statements, packageconfig)
        data.values["FILE_DIRNAME"] = os.path.dirname(os.path.abspath(recipe))
        if packageconfig == "":
            check_source(data, checkout, version)
        check_licences(data, packageconfig, checkout)
    data = recipe_data(statements, "")
    rdepends = (data.getVar("RDEPENDS:stampel") or "").split()
    if not {"busybox", "coreutils"} & set(rdepends):
        problem("RDEPENDS:${PN} names no base utilities for the date command "
                f"(VIRTUAL-RUNTIME_base-utils); it holds '{' '.join(rdepends)}'")
    if "do_install:append" not in functions:
        problem("the recipe installs no init script or unit (do_install:append)")
    if stage:
        check_packages(data, stage, functions.get("do_install:append", ""))


def check_source(data, checkout, version):
    if data.getVar("PV") != version:
        problem(f"PV is '{data.getVar('PV')}', not {version}")
    source = data.getVar("EXTERNALSRC")
    if not source or os.path.realpath(source) != os.path.realpath(checkout):
        problem(f"EXTERNALSRC is '{source}', not the checkout {checkout}")
    if data.getVar("EXTERNALSRC_SYMLINKS") != "":
        problem("EXTERNALSRC_SYMLINKS is not empty: externalsrc would leave links in the checkout")
    if data.getVar("SRC_URI") and data.getVar("SRCREV") in (None, "", "INVALID"):
        problem("SRC_URI is set without a commit in SRCREV")


def check_licences(data, packageconfig, checkout):
    label = f"PACKAGECONFIG '{packageconfig}'"
    recipe_licences = licences(data.getVar("LICENSE") or "")
    for entry in (data.getVar("LIC_FILES_CHKSUM") or "").split() if packageconfig == "" else []:
        m = re.match(r"file://([^;]+);md5=([0-9a-f]{32})$", entry)
        if not m:
            problem(f"LIC_FILES_CHKSUM entry '{entry}' is not file://PATH;md5=SUM")
            continue
        path = os.path.join(checkout, m.group(1))
        if not os.path.isfile(path):
            problem(f"LIC_FILES_CHKSUM names {m.group(1)}, which does not exist")
        elif hashlib.md5(open(path, "rb").read()).hexdigest() != m.group(2):
            problem(f"the md5 of {m.group(1)} is not {m.group(2)}")
    packages = (data.getVar("PACKAGES") or "").split()
    for package in packages:
        own = data.getVar("LICENSE:" + package)
        if own is None:
            problem(f"{label}: package {package} has no LICENSE of its own")
            continue
        words = licences(own)
        if not words <= recipe_licences:
            problem(f"{label}: LICENSE:{package} names {' '.join(sorted(words - recipe_licences))}, "
                    "which the recipe's LICENSE does not")
        if any(w.startswith("GPL-2.0") for w in words):
            problem(f"{label}: package {package} is declared {own}: it holds nothing of the test driver")
    if packageconfig == "static":
        for needed in ("FTL", "LGPL-2.1-or-later"):
            if needed not in licences(data.getVar("LICENSE:stampel") or ""):
                problem(f"{label}: the statically linked daemon does not declare {needed}")
    elif licences(data.getVar("LICENSE:stampel") or "") != {"MIT"}:
        problem(f"{label}: LICENSE:stampel is not MIT")


def check_packages(data, stage, install_append):
    packages = (data.getVar("PACKAGES") or "").split()
    # The recipe's do_install:append installs these itself.
    added = ["/etc/default/stampel", "/etc/init.d/stampel", "/usr/lib/systemd/system/stampel.service"]
    for path in added:
        if path.rsplit("/", 1)[1] not in install_append.replace("${systemd_system_unitdir}", ""):
            problem(f"do_install:append does not install {path}")
    files = added[:]
    for folder, _, names in os.walk(stage):
        for n in names:
            files.append(os.path.join(folder, n)[len(stage):])
    expected = [
        (r"^/usr/sbin/stampel$", "stampel"),
        (r"^/etc/", "stampel"),
        (r"^/usr/lib/systemd/system/", "stampel"),
        (r"^/usr/share/doc/stampel/(THIRD-PARTY-NOTICES|LGPL-2\.1)$", "stampel"),
        # The value writer runs on the camera, beside the daemon.
        (r"^/usr/bin/stampel-set$", "stampel"),
        (r"^/usr/bin/stampel-", "stampel-tools"),
        (r"\.a$", "stampel-staticdev"),
        (r"^/usr/include/", "stampel-dev"),
        ("^" + re.escape(data.getVar("libdir")) + "/(pkgconfig|cmake)/", "stampel-dev"),
        (r"^/usr/share/man/", "stampel-doc"),
        (r"^/usr/share/doc/stampel/stampel\.conf\.example$", "stampel-doc"),
    ]
    counted = {}
    for path in sorted(files):
        got = owner(path, packages, data)
        want = next((p for rule, p in expected if re.search(rule, path)), None)
        if got is None:
            problem(f"{path} lands in no package (installed but not shipped)")
        elif want is None:
            problem(f"{path} is installed, and this check does not know where it belongs (it lands in {got})")
        elif got != want:
            problem(f"{path} lands in {got}, not {want}")
        counted[got] = counted.get(got, 0) + 1
    print("yocto: packaged " + ", ".join(f"{p}: {n}" for p, n in sorted(counted.items(), key=str)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("layer")
    parser.add_argument("version")
    parser.add_argument("--stage", help="a staged install as do_install leaves ${D} (prefix /usr, /etc)")
    parser.add_argument("--libdir", default="lib", help="the stage's library folder under /usr")
    args = parser.parse_args()
    OE_PATHS["libdir"] = "/usr/" + args.libdir
    layer = os.path.abspath(args.layer)
    checkout = os.path.abspath(os.path.join(layer, "..", "..", ".."))
    _, recipes = check_layer_conf(layer)
    if len(recipes) != 1:
        problem(f"the layer holds {len(recipes)} recipes, not one")
    for recipe in recipes:
        try:
            check_recipe(recipe, checkout, args.version, args.stage)
        except Exception as e:  # a fault in the recipe's own python, said above
            problem(f"{recipe}: its variables cannot be worked out: {type(e).__name__}: {e}")
    if problems:
        print(f"yocto: {len(problems)} problem(s)")
        return 1
    print("yocto: the layer and its recipe read as BitBake would take them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
