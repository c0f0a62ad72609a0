# SPDX-License-Identifier: MIT
# zorvex from the checkout in hand, as a developer builds it with
# Buildroot: included from the output folder's local.mk.
ZORVEX_OVERRIDE_SRCDIR := $(realpath $(dir $(lastword $(MAKEFILE_LIST)))/../..)
# The checkout's build trees (this test's, Buildroot's own, among them)
# are not sources.
ZORVEX_OVERRIDE_SRCDIR_RSYNC_EXCLUSIONS = --exclude '/build*/' --exclude /.cache/
