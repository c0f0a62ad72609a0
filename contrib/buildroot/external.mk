# SPDX-License-Identifier: MIT
include $(sort $(wildcard $(BR2_EXTERNAL_ZORVEX_PATH)/package/*/*.mk))
