# SPDX-License-Identifier: MIT

include $(sort $(wildcard $(BR2_EXTERNAL_STAMPEL_PATH)/*/*.mk))
