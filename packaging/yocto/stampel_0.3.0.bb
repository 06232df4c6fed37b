# SPDX-License-Identifier: MIT
SUMMARY = "On-screen-display daemon for Linux video cameras"
DESCRIPTION = "Stamps a logo, battery and moon-phase icons, temperatures, \
the camera id, the date and the time into a camera's encoded streams \
through the video driver's overlay buffer (/dev/iav)."
SECTION = "multimedia"
# The daemon and tools are MIT; the test driver in tests/kernel/ is GPL-2.0
# and is never built or installed. Linked statically (PACKAGECONFIG
# "static"), the daemon carries glibc, FreeType, libpng, zlib, brotli and
# the C++ runtime, whose licences are then declared too.
LICENSE = "MIT & GPL-2.0-only${@bb.utils.contains('PACKAGECONFIG', 'static', ' & FTL & LGPL-2.1-or-later & Libpng & Zlib & GPL-3.0-with-GCC-exception', '', d)}"
LICENSE:${PN} = "MIT${@bb.utils.contains('PACKAGECONFIG', 'static', ' & FTL & LGPL-2.1-or-later & Libpng & Zlib & GPL-3.0-with-GCC-exception', '', d)}"
LIC_FILES_CHKSUM = "file://LICENSE;md5=ce61eb2a41b4be5875bf6f004c1f1029 \
                    file://LICENSES/GPL-2.0;md5=b234ee4d69f5fce4486a80fdaf4a4263"

PV = "0.3.0"
# The integrator points SRC_URI at the project's repository and sets SRCREV
# to the full id of the release's commit, here or in a bbappend: a commit
# cannot move, a tag can. The README says how a release is tagged; then
# git rev-list -n 1 v0.3.0 prints the id. Until SRCREV is set the fetcher
# stops and names it. A local checkout builds with externalsrc
# (EXTERNALSRC:pn-stampel = "<path>").
SRC_URI = "git://example.invalid/stampel.git;protocol=https;branch=main"
SRCREV ?= "INVALID"
S = "${WORKDIR}/git"

DEPENDS = "freetype libpng"

inherit cmake pkgconfig update-rc.d systemd

# The real driver backend, no tests or benchmarks; the init script and the
# unit are installed below, for the init systems of the distribution.
EXTRA_OECMAKE = "-DSTAMPEL_PLATFORM=device -DBUILD_TESTING=OFF -DSTAMPEL_BENCH=OFF -DSTAMPEL_INSTALL_INIT=OFF -DSTAMPEL_INSTALL_SYSTEMD=OFF"

# Linked against the image's FreeType and C++ runtime by default. "static"
# links them and the C library into the daemon (it needs the static
# libraries of glibc, FreeType, libpng and zlib: glibc-staticdev and
# DISABLE_STATIC:pn-freetype = "" and so on) and installs their notices and
# how to relink in ${docdir}/stampel, packaged in stampel.
PACKAGECONFIG ??= ""
PACKAGECONFIG[static] = "-DSTAMPEL_STATIC_LIBS=ON,-DSTAMPEL_STATIC_LIBS=OFF"
# The notices go with the daemon, not into stampel-doc.
FILES:${PN}-doc:remove = "${docdir}"
FILES:${PN} += "${docdir}/stampel"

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

# The daemon, its init script and unit in stampel; the resource tools
# (stampel-glyphs, stampel-bmp, ...) in stampel-tools; the text-to-bitmap
# library and header in stampel-staticdev and stampel-dev; the man pages in
# stampel-doc.
PACKAGES =+ "${PN}-tools"
FILES:${PN}-tools = "${bindir}/stampel-*"
CONFFILES:${PN} = "${sysconfdir}/default/stampel"
