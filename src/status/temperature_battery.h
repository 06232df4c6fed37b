// SPDX-License-Identifier: MIT
//
// Ambient temperature (measured once through a sensor on an ADC input) and
// the battery icon of the overlay.
#pragma once

#include <cstdint>

// Reads the raw value of the sensor's ADC channel (qz_adc_channel_num).
// Returns 0 and stores the value, or -1 (value not written) when the file
// cannot be opened (message printed) or holds no number.
int read_adc_value(uint32_t* value);

// Powers the sensor (GPIO 52 and 53 set to 1), reads the ADC and returns the
// temperature index 0 to 176: index i is i - 22 degrees Fahrenheit, 176 means
// above the table. An ADC that cannot be read counts as 0.
int get_temperature_index();

// Writes the Fahrenheit (text slot 1) and Celsius (slot 2) readings, points
// bitmap slot 3 at the battery icon the device tree names (read once per
// process) and clears sensor_refresh_pending. Always returns 0.
int update_temperature_battery();

// Points bitmap slot 3 at the battery icon of the refresh in the current
// `resource_dir`, so that every stream shows its own resolution's icon. Does
// nothing before the first refresh.
void write_battery_icon_path();

// Forgets that the battery property was read, as at process start.
void temperature_battery_reset();
