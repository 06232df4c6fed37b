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
# The text-to-bitmap library and its header, for other packages: installed
# into staging (Buildroot takes archives and headers out of the target).
STAMPEL_INSTALL_STAGING = YES
STAMPEL_DEPENDENCIES = host-pkgconf freetype libpng
# The init script or the systemd unit is installed below, for the init
# system the image uses, so the project's own install of them stays off.
STAMPEL_CONF_OPTS = \
	-DSTAMPEL_PLATFORM=device \
	-DBUILD_TESTING=OFF \
	-DSTAMPEL_BENCH=OFF \
	-DSTAMPEL_INSTALL_INIT=OFF \
	-DSTAMPEL_INSTALL_SYSTEMD=OFF \
	-DSTAMPEL_INSTALL_LIBRARY=ON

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
# The image's libstdc++.so.6, as its other C++ programs load it.
STAMPEL_CONF_OPTS += -DSTAMPEL_STATIC_LIBS=OFF -DSTAMPEL_STATIC_CXX_RUNTIME=OFF
endif

ifeq ($(BR2_PACKAGE_STAMPEL_TOOLS),y)
STAMPEL_CONF_OPTS += -DSTAMPEL_INSTALL_TOOLS=ON
else
STAMPEL_CONF_OPTS += -DSTAMPEL_INSTALL_TOOLS=OFF
endif

# The streams go into /etc/default/stampel, which the init script sources
# as root: only numbers from 0 to 7 joined by commas, at most eight, are
# taken; anything else stops the build with its reason.
STAMPEL_STREAMS = $(call qstrip,$(BR2_PACKAGE_STAMPEL_STREAMS))
STAMPEL_STREAM_LIST = $(subst $(comma),$(space),$(STAMPEL_STREAMS))
STAMPEL_CONFIG_FILE = $(call qstrip,$(BR2_PACKAGE_STAMPEL_CONFIG_FILE))
ifeq ($(BR2_PACKAGE_STAMPEL),y)
ifneq ($(STAMPEL_STREAMS),$(subst $(space),$(comma),$(strip $(STAMPEL_STREAM_LIST))))
$(error BR2_PACKAGE_STAMPEL_STREAMS is "$(STAMPEL_STREAMS)": numbers joined by commas, without spaces, e.g. "0,1")
endif
ifeq ($(STAMPEL_STREAM_LIST),)
$(error BR2_PACKAGE_STAMPEL_STREAMS is empty: name the streams to draw on, e.g. "0,1")
endif
ifneq ($(filter-out 0 1 2 3 4 5 6 7,$(STAMPEL_STREAM_LIST)),)
$(error BR2_PACKAGE_STAMPEL_STREAMS is "$(STAMPEL_STREAMS)": each stream is a number from 0 to 7)
endif
ifneq ($(word 9,$(STAMPEL_STREAM_LIST)),)
$(error BR2_PACKAGE_STAMPEL_STREAMS is "$(STAMPEL_STREAMS)": at most eight streams)
endif
ifneq ($(STAMPEL_CONFIG_FILE),)
ifeq ($(wildcard $(STAMPEL_CONFIG_FILE)),)
$(error BR2_PACKAGE_STAMPEL_CONFIG_FILE names $(STAMPEL_CONFIG_FILE), which does not exist)
endif
endif
endif

ifneq ($(STAMPEL_CONFIG_FILE),)
define STAMPEL_INSTALL_CONFIG_FILE
	$(INSTALL) -D -m 0644 $(STAMPEL_CONFIG_FILE) $(TARGET_DIR)/etc/stampel.conf
endef
STAMPEL_POST_INSTALL_TARGET_HOOKS += STAMPEL_INSTALL_CONFIG_FILE
endif

# The configure step wrote the init script, its defaults and the unit with
# this build's paths (/usr/sbin/stampel, /etc/default/stampel) into the
# build folder; the defaults get the configured streams.
define STAMPEL_INSTALL_DEFAULTS
	$(INSTALL) -D -m 0644 $(STAMPEL_BUILDDIR)/packaging/init/stampel.default \
		$(TARGET_DIR)/etc/default/stampel
	$(SED) 's/^STAMPEL_STREAMS=.*/STAMPEL_STREAMS="$(STAMPEL_STREAMS)"/' \
		$(TARGET_DIR)/etc/default/stampel
endef

define STAMPEL_INSTALL_INIT_SYSV
	$(INSTALL) -D -m 0755 $(STAMPEL_BUILDDIR)/packaging/init/S95stampel \
		$(TARGET_DIR)/etc/init.d/S95stampel
	$(STAMPEL_INSTALL_DEFAULTS)
endef

define STAMPEL_INSTALL_INIT_SYSTEMD
	$(INSTALL) -D -m 0644 $(STAMPEL_BUILDDIR)/packaging/init/stampel.service \
		$(TARGET_DIR)/usr/lib/systemd/system/stampel.service
	$(STAMPEL_INSTALL_DEFAULTS)
endef

$(eval $(cmake-package))
