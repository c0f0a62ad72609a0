# SPDX-License-Identifier: MIT
# Package overrides for the Buildroot test, included from the output
# folder's local.mk: what Buildroot would download for the packages every
# build pulls in, taken from Debian. (zorvex itself comes from the release
# tarball, or from the checkout through local-checkout.mk.)
LOCAL_MK_DIR := $(realpath $(dir $(lastword $(MAKEFILE_LIST))))

# Every cmake-package pulls in host-pkgconf and host-patchelf. Debian's
# pkgconf goes behind Buildroot's own pkg-config wrapper (which the
# package's install hook still writes); patchelf is a stub (see it).
HOST_PKGCONF_OVERRIDE_SRCDIR = $(LOCAL_MK_DIR)/host-tools
HOST_PKGCONF_CONFIGURE_CMDS = true
HOST_PKGCONF_BUILD_CMDS = true
define HOST_PKGCONF_INSTALL_CMDS
	mkdir -p $(HOST_DIR)/bin
	ln -sf /usr/bin/pkgconf $(HOST_DIR)/bin/pkgconf
endef

HOST_PATCHELF_OVERRIDE_SRCDIR = $(LOCAL_MK_DIR)/host-tools
HOST_PATCHELF_CONFIGURE_CMDS = true
HOST_PATCHELF_BUILD_CMDS = true
define HOST_PATCHELF_INSTALL_CMDS
	$(INSTALL) -D -m 0755 $(@D)/patchelf $(HOST_DIR)/bin/patchelf
endef

# A musl toolchain pulls in musl-compat-headers: sys/cdefs.h, which
# Buildroot has, and sys/queue.h, which it fetches from NetBSD. Debian's
# glibc headers have the same BSD queue.h; the package's own install
# commands take both from its build folder. (A local site: the package
# has none of its own, and one that is overridden must have one.)
MUSL_COMPAT_HEADERS_SITE = $(LOCAL_MK_DIR)/host-tools
MUSL_COMPAT_HEADERS_SITE_METHOD = local
define LOCAL_MK_MUSL_COMPAT_HEADERS
	$(INSTALL) -m 0644 /usr/arm-linux-gnueabihf/include/sys/queue.h $(@D)/queue.h
	$(INSTALL) -m 0644 $(MUSL_COMPAT_HEADERS_PKGDIR)/cdefs.h $(@D)/cdefs.h
endef
MUSL_COMPAT_HEADERS_POST_RSYNC_HOOKS += LOCAL_MK_MUSL_COMPAT_HEADERS
