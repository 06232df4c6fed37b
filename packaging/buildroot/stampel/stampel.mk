################################################################################
#
# stampel
#
################################################################################

STAMPEL_VERSION = 1.0.0
# Builds the checkout that holds this external tree
# (make BR2_EXTERNAL=<checkout>/packaging/buildroot ...). To build from a
# repository instead, the integrator sets STAMPEL_SITE to it,
# STAMPEL_SITE_METHOD = git and STAMPEL_VERSION to a tag or commit.
STAMPEL_SITE = $(BR2_EXTERNAL_STAMPEL_PATH)/../..
STAMPEL_SITE_METHOD = local
# The text-to-bitmap library and its header, for other packages.
STAMPEL_INSTALL_STAGING = YES
STAMPEL_DEPENDENCIES = host-pkgconf freetype libpng
# The init script is installed by STAMPEL_INSTALL_INIT_SYSV below, and only
# for a SysV-style init, so the project's own install of it stays off.
STAMPEL_CONF_OPTS = \
	-DSTAMPEL_PLATFORM=device \
	-DBUILD_TESTING=OFF \
	-DSTAMPEL_BENCH=OFF \
	-DSTAMPEL_INSTALL_INIT=OFF

ifeq ($(BR2_PACKAGE_STAMPEL_TOOLS),)
define STAMPEL_REMOVE_TOOLS
	rm -f $(TARGET_DIR)/usr/bin/stampel-*
endef
STAMPEL_POST_INSTALL_TARGET_HOOKS += STAMPEL_REMOVE_TOOLS
endif

define STAMPEL_INSTALL_INIT_SYSV
	$(INSTALL) -D -m 0755 $(@D)/packaging/init/S95stampel \
		$(TARGET_DIR)/etc/init.d/S95stampel
	$(INSTALL) -D -m 0644 $(@D)/packaging/init/stampel.default \
		$(TARGET_DIR)/etc/default/stampel
endef

$(eval $(cmake-package))
