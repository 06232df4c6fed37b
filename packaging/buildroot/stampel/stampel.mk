# SPDX-License-Identifier: MIT
#
################################################################################
#
# stampel
#
################################################################################

# SPDX-License-Identifier: MIT

# The release this checkout is (CHANGELOG.md, project() in CMakeLists.txt).
STAMPEL_VERSION = 0.3.0
# Builds the checkout that holds this external tree
# (make BR2_EXTERNAL=<checkout>/packaging/buildroot ...). Buildroot copies
# it with rsync; the files .gitignore names (the build folders, demo-out/,
# build-vm/ with its kernel images, rootfs/) are left out, so that only the
# sources are copied. To build from a repository instead, the integrator
# sets STAMPEL_SITE to it, STAMPEL_SITE_METHOD = git and STAMPEL_VERSION to
# the full commit id of the release (git rev-list -n 1 v0.3.0 once the
# release is tagged as the README says): a commit cannot move, a tag can.
STAMPEL_SITE = $(BR2_EXTERNAL_STAMPEL_PATH)/../..
STAMPEL_SITE_METHOD = local
STAMPEL_OVERRIDE_SRCDIR_RSYNC_EXCLUSIONS = --filter=':- .gitignore'
# The daemon and tools are MIT; the test driver in tests/kernel/ is
# GPL-2.0 (a kernel module must be) and is never built or installed here.
STAMPEL_LICENSE = MIT, GPL-2.0 (tests/kernel, not installed)
STAMPEL_LICENSE_FILES = LICENSE LICENSES/GPL-2.0
# The text-to-bitmap library and its header, for other packages.
STAMPEL_INSTALL_STAGING = YES
STAMPEL_DEPENDENCIES = host-pkgconf freetype libpng
# The init script or the systemd unit is installed below, for the init
# system the image uses, so the project's own install of them stays off.
STAMPEL_CONF_OPTS = \
	-DSTAMPEL_PLATFORM=device \
	-DBUILD_TESTING=OFF \
	-DSTAMPEL_BENCH=OFF \
	-DSTAMPEL_INSTALL_INIT=OFF \
	-DSTAMPEL_INSTALL_SYSTEMD=OFF

# Linked against the image's FreeType and C++ runtime by default. Linked
# statically, the daemon carries glibc, FreeType, libpng, zlib and brotli:
# their licences are declared, and the build installs their notices and
# how to relink (usr/share/doc/stampel/THIRD-PARTY-NOTICES).
ifeq ($(BR2_PACKAGE_STAMPEL_STATIC),y)
STAMPEL_CONF_OPTS += -DSTAMPEL_STATIC_LIBS=ON
STAMPEL_LICENSE += , FTL (FreeType, linked in), LGPL-2.1+ (glibc, linked in), \
	Libpng-2.0 (libpng, linked in), Zlib (zlib, linked in), MIT (brotli, linked in), \
	GPL-3.0+ with GCC-exception-3.1 (libstdc++, linked in)
STAMPEL_LICENSE_FILES += packaging/notices/THIRD-PARTY-NOTICES.static LICENSES/LGPL-2.1
else
STAMPEL_CONF_OPTS += -DSTAMPEL_STATIC_LIBS=OFF
endif

ifeq ($(BR2_PACKAGE_STAMPEL_TOOLS),)
define STAMPEL_REMOVE_TOOLS
	rm -f $(TARGET_DIR)/usr/bin/stampel-*
endef
STAMPEL_POST_INSTALL_TARGET_HOOKS += STAMPEL_REMOVE_TOOLS
endif

# The configure step wrote the init script, its defaults and the unit with
# this build's paths (/usr/sbin/stampel, /etc/default/stampel) into the
# build folder.
define STAMPEL_INSTALL_INIT_SYSV
	$(INSTALL) -D -m 0755 $(STAMPEL_BUILDDIR)/packaging/init/S95stampel \
		$(TARGET_DIR)/etc/init.d/S95stampel
	$(INSTALL) -D -m 0644 $(STAMPEL_BUILDDIR)/packaging/init/stampel.default \
		$(TARGET_DIR)/etc/default/stampel
endef

define STAMPEL_INSTALL_INIT_SYSTEMD
	$(INSTALL) -D -m 0644 $(STAMPEL_BUILDDIR)/packaging/init/stampel.service \
		$(TARGET_DIR)/usr/lib/systemd/system/stampel.service
	$(INSTALL) -D -m 0644 $(STAMPEL_BUILDDIR)/packaging/init/stampel.default \
		$(TARGET_DIR)/etc/default/stampel
endef

$(eval $(cmake-package))
