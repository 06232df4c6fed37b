SUMMARY = "On-screen-display daemon for Linux video cameras"
DESCRIPTION = "Stamps a logo, battery and moon-phase icons, temperatures, \
the camera id, the date and the time into a camera's encoded streams \
through the video driver's overlay buffer (/dev/iav)."
SECTION = "multimedia"
# The project carries no licence file yet; when it does, name the licence
# here and add LIC_FILES_CHKSUM.
LICENSE = "CLOSED"

# The integrator points SRC_URI and SRCREV at the project's repository, or
# builds a local checkout with externalsrc (EXTERNALSRC:pn-stampel = "<path>").
SRC_URI = "git://example.invalid/stampel.git;protocol=https;branch=main"
SRCREV = "${AUTOREV}"
PV = "1.0+git${SRCPV}"
S = "${WORKDIR}/git"

DEPENDS = "freetype libpng"

inherit cmake pkgconfig update-rc.d

# The real driver backend, no tests or benchmarks; the init script is
# installed below under the name update-rc.d expects.
EXTRA_OECMAKE = "-DSTAMPEL_PLATFORM=device -DBUILD_TESTING=OFF -DSTAMPEL_BENCH=OFF -DSTAMPEL_INSTALL_INIT=OFF"

do_install:append() {
    install -d ${D}${sysconfdir}/init.d ${D}${sysconfdir}/default
    install -m 0755 ${S}/packaging/init/S95stampel ${D}${sysconfdir}/init.d/stampel
    install -m 0644 ${S}/packaging/init/stampel.default ${D}${sysconfdir}/default/stampel
}

INITSCRIPT_NAME = "stampel"
INITSCRIPT_PARAMS = "defaults 95"

# The daemon and its init script in stampel; the resource tools
# (stampel-glyphs, stampel-bmp, ...) in stampel-tools; the text-to-bitmap
# library and header in stampel-staticdev and stampel-dev.
PACKAGES =+ "${PN}-tools"
FILES:${PN}-tools = "${bindir}/stampel-*"
CONFFILES:${PN} = "${sysconfdir}/default/stampel"
