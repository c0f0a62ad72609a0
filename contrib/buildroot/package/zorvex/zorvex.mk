################################################################################
#
# zorvex
#
################################################################################

# SPDX-License-Identifier: MIT

ZORVEX_VERSION = 0.1.0
# A placeholder: replace it with the site that serves
# zorvex-$(ZORVEX_VERSION).tar.gz, and add the tarball's hash to
# zorvex.hash.
ZORVEX_SITE = https://releases.zorvex.invalid/download
ZORVEX_LICENSE = MIT
ZORVEX_LICENSE_FILES = LICENSE
# The board control library, its header and zorvex-board.pc are for
# other packages to build against.
ZORVEX_INSTALL_STAGING = YES
# The cmake infrastructure configures with -DBUILD_TESTING=OFF, which
# builds the product alone: zorvex and libzorvex_board.a.

$(eval $(cmake-package))
