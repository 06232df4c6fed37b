// SPDX-License-Identifier: MIT
//
// Ambient temperature (measured once through a sensor on an ADC input) and
// the battery icon of the overlay.
#pragma once

#include <cstdint>

#include "core/stream_view.h"

// Reads the raw value of the sensor's ADC channel `adc_channel`. Returns 0
// and stores the value, or -1 (value not written) when the file cannot be
// opened (message printed) or holds no number.
int read_adc_value(int32_t adc_channel, uint32_t* value);

// Powers the sensor (GPIO 52 and 53 set to 1), reads the ADC and returns the
// temperature index 0 to 176: index i is i - 22 degrees Fahrenheit, 176 means
// above the table. An ADC that cannot be read counts as 0.
int get_temperature_index(int32_t adc_channel);

// Measures: the Fahrenheit and Celsius readings, and the battery icon the
// device tree names (its property read once per process). Always returns 0.
int update_temperature_battery(int32_t adc_channel);

// The readings of the process's one measurement, made by the first call: the
// temperature is measured once, when the first stream is composed.
const SensorReadings& take_sensor_readings(int32_t adc_channel);

// Forgets the measurement and that the battery property was read, as at
// process start.
void temperature_battery_reset();
