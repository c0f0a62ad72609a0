################################################################################
#
# zorvex
#
################################################################################

# SPDX-License-Identifier: MIT

# The release's version and zorvex.hash's line for its tarball are written
# by zorvex's scripts/release.
ZORVEX_VERSION = 0.2.0
ZORVEX_SOURCE = zorvex-$(ZORVEX_VERSION).tar.xz
# A placeholder: zorvex has no release host yet. Replace it with the site
# that serves zorvex-$(ZORVEX_VERSION).tar.xz.
ZORVEX_SITE = https://releases.zorvex.invalid/download
ZORVEX_LICENSE = MIT
ZORVEX_LICENSE_FILES = LICENSE
# The board control library, its header and zorvex-board.pc are for
# other packages to build against.
ZORVEX_INSTALL_STAGING = YES
# The cmake infrastructure configures with -DBUILD_TESTING=OFF, which
# builds the product alone: zorvex and libzorvex_board.a.

$(eval $(cmake-package))
