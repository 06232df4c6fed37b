# SPDX-License-Identifier: MIT
#
################################################################################
#
# stampel
#
################################################################################

# SPDX-License-Identifier: MIT

# The release this checkout is (CHANGELOG.md, project() in CMakeLists.txt).
STAMPEL_VERSION = 0.2.0
# Builds the checkout that holds this external tree
# (make BR2_EXTERNAL=<checkout>/packaging/buildroot ...). To build from a
# repository instead, the integrator sets STAMPEL_SITE to it,
# STAMPEL_SITE_METHOD = git and STAMPEL_VERSION to the tag v0.2.0.
STAMPEL_SITE = $(BR2_EXTERNAL_STAMPEL_PATH)/../..
STAMPEL_SITE_METHOD = local
STAMPEL_LICENSE = MIT
STAMPEL_LICENSE_FILES = LICENSE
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
