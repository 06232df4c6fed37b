# SPDX-License-Identifier: MIT
SUMMARY = "On-screen-display daemon for Linux video cameras"
DESCRIPTION = "Stamps a logo, battery and moon-phase icons, temperatures, \
the camera id, the date and the time into a camera's encoded streams \
through the video driver's overlay buffer (/dev/iav)."
SECTION = "multimedia"

# The checkout holds the daemon, its tools and the text-to-bitmap library
# (MIT) and a test driver for PCs in tests/kernel (GPL-2.0, never built or
# installed here). Each package declares what it holds: MIT. Linked
# statically (PACKAGECONFIG "static"), the daemon carries glibc, FreeType,
# libpng, zlib, brotli and the C++ runtime too, whose licences its package
# and its debug symbols then declare.
STAMPEL_LINKED_IN = "${@bb.utils.contains('PACKAGECONFIG', 'static', ' & FTL & LGPL-2.1-or-later & Libpng & Zlib & GPL-3.0-with-GCC-exception', '', d)}"
LICENSE = "MIT & GPL-2.0-only${STAMPEL_LINKED_IN}"
LICENSE:${PN} = "MIT${STAMPEL_LINKED_IN}"
LICENSE:${PN}-dbg = "MIT${STAMPEL_LINKED_IN}"
LICENSE:${PN}-tools = "MIT"
LICENSE:${PN}-dev = "MIT"
LICENSE:${PN}-staticdev = "MIT"
LICENSE:${PN}-doc = "MIT"
LICENSE:${PN}-src = "MIT"
LICENSE:${PN}-locale = "MIT"
LIC_FILES_CHKSUM = "file://LICENSE;md5=ce61eb2a41b4be5875bf6f004c1f1029 \
                    file://LICENSES/GPL-2.0;md5=b234ee4d69f5fce4486a80fdaf4a4263"

PV = "0.3.0"

# Builds the checkout this layer lies in (packaging/yocto/meta-stampel of
# it), as the Buildroot package does: no fetch, the sources as they are,
# built out of tree in ${B}. To build a pinned release from a repository
# instead, a bbappend sets EXTERNALSRC = "" with SRC_URI, SRCREV and
# S = "${UNPACKDIR}/git" (the layer's README.md shows how).
inherit externalsrc
EXTERNALSRC ?= "${@os.path.abspath(os.path.join(d.getVar('FILE_DIRNAME'), '../../../../..'))}"
EXTERNALSRC_BUILD ?= "${WORKDIR}/build"
# No oe-workdir and oe-logs links left in the checkout.
EXTERNALSRC_SYMLINKS = ""

DEPENDS = "freetype libpng"
# The daemon sets the clock with "date -s", run through /bin/sh: both come
# with the distribution's base utilities (BusyBox or coreutils).
RDEPENDS:${PN} = "${VIRTUAL-RUNTIME_base-utils}"

inherit cmake pkgconfig update-rc.d systemd

# The real driver backend, no tests or benchmarks; the init script and the
# unit are installed below, for the init systems of the distribution. The
# tools and the library are installed and then split into their packages.
# The daemon loads the image's libstdc++.so.6 as the image's other C++
# programs do, so that the distribution's licence and update tracking see
# it.
EXTRA_OECMAKE = "-DSTAMPEL_PLATFORM=device -DBUILD_TESTING=OFF -DSTAMPEL_BENCH=OFF -DSTAMPEL_INSTALL_INIT=OFF -DSTAMPEL_INSTALL_SYSTEMD=OFF -DSTAMPEL_INSTALL_LIBRARY=ON -DSTAMPEL_INSTALL_TOOLS=ON -DSTAMPEL_STATIC_CXX_RUNTIME=OFF"

# Linked against the image's FreeType and C++ runtime by default. "static"
# links them and the C library into the daemon (it needs the static
# libraries of glibc, FreeType, libpng and zlib: glibc-staticdev and
# DISABLE_STATIC:pn-freetype = "" and so on) and installs their notices and
# how to relink in ${docdir}/stampel, packaged with the daemon.
PACKAGECONFIG ??= ""
PACKAGECONFIG[static] = "-DSTAMPEL_STATIC_LIBS=ON,-DSTAMPEL_STATIC_LIBS=OFF"

# The configure step wrote them with this build's paths into ${B}.
do_install:append() {
    install -d ${D}${sysconfdir}/default
    install -m 0644 ${B}/packaging/init/stampel.default ${D}${sysconfdir}/default/stampel
    if ${@bb.utils.contains('DISTRO_FEATURES', 'sysvinit', 'true', 'false', d)}; then
        install -d ${D}${sysconfdir}/init.d
        install -m 0755 ${B}/packaging/init/S95stampel ${D}${sysconfdir}/init.d/stampel
    fi
    if ${@bb.utils.contains('DISTRO_FEATURES', 'systemd', 'true', 'false', d)}; then
        install -d ${D}${systemd_system_unitdir}
        install -m 0644 ${B}/packaging/init/stampel.service ${D}${systemd_system_unitdir}/stampel.service
    fi
}

INITSCRIPT_NAME = "stampel"
INITSCRIPT_PARAMS = "defaults 95"
SYSTEMD_SERVICE:${PN} = "stampel.service"

# stampel: the daemon, stampel-set (which other programs on the camera
# call), its init script or unit, its defaults and, linked statically, the
# notices of what it carries. stampel-tools: the resource
# tools (stampel-glyphs, stampel-bmp, ...), for the build machine rather
# than the camera. stampel-dev and stampel-staticdev: the text-to-bitmap
# library's header, package files and archive. stampel-doc: the man pages
# and the example configuration.
PACKAGES =+ "${PN}-tools"
FILES:${PN}-tools = "${bindir}/stampel-glyphs ${bindir}/stampel-bmp ${bindir}/stampel-mkroot \
                     ${bindir}/stampel-text ${bindir}/stampel-snapshot ${bindir}/stampel-tz"
FILES:${PN}-doc:remove = "${docdir}"
FILES:${PN}-doc += "${docdir}/stampel/stampel.conf.example"
FILES:${PN} += "${docdir}/stampel/THIRD-PARTY-NOTICES ${docdir}/stampel/LGPL-2.1"
CONFFILES:${PN} = "${sysconfdir}/default/stampel"
