// SPDX-License-Identifier: MIT

#include "status/temperature_battery.h"

#include <cstdio>
#include <memory>
#include <unistd.h>

#include "core/bounded_text.h"
#include "platform/platform.h"
#include "status/device_tree.h"

namespace {

using File = std::unique_ptr<FILE, decltype(&fclose)>;

constexpr int kLutSize = 176;
constexpr int kAboveTable = 176;
constexpr int kFahrenheitOfIndexZero = -22;

// Raw 12-bit ADC reading at each degree Fahrenheit from -22 (index 0) to 153
// (index 175), rising; a reading maps to the largest index not above it.
const uint16_t temperature_lut[kLutSize] = {
    0,    250,  260,  270,  280,  290,  300,  320,  340,  360,  380,  400,  420,  460,  480,  500,
    520,  540,  560,  580,  600,  620,  660,  680,  700,  720,  740,  760,  780,  820,  840,  860,
    880,  920,  940,  960,  980,  1000, 1040, 1080, 1100, 1120, 1160, 1180, 1200, 1220, 1240, 1260,
    1280, 1320, 1340, 1360, 1380, 1400, 1420, 1440, 1480, 1520, 1560, 1600, 1640, 1660, 1680, 1700,
    1720, 1740, 1780, 1820, 1840, 1860, 1880, 1900, 1920, 1940, 1960, 2000, 2040, 2060, 2080, 2100,
    2120, 2140, 2160, 2180, 2220, 2240, 2260, 2280, 2300, 2320, 2340, 2360, 2380, 2400, 2420, 2440,
    2460, 2500, 2525, 2550, 2575, 2600, 2625, 2650, 2675, 2700, 2720, 2770, 2820, 2860, 2900, 2930,
    2960, 2990, 3020, 3050, 3080, 3110, 3140, 3170, 3200, 3230, 3250, 3270, 3300, 3320, 3350, 3380,
    3400, 3420, 3440, 3480, 3500, 3540, 3560, 3580, 3600, 3620, 3640, 3660, 3680, 3700, 3720, 3740,
    3760, 3780, 3800, 3824, 3840, 3856, 3872, 3888, 3904, 3920, 3936, 3952, 3968, 3984, 4000, 4016,
    4032, 4048, 4064, 4080, 4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095,
};

const int kSensorPowerGpios[] = {52, 53};

// Set before the battery property is read, so that a missing one is not
// retried.
bool battery_index_read = false;
int32_t battery_index = 1;

// The readings of the one measurement a process makes; until then the boot
// loader's placeholders.
const SensorReadings kPlaceholders{"100", "100", 1};
SensorReadings readings = kPlaceholders;
bool measured = false;

// Sets a GPIO line to 1. The value file takes the whole nine-byte record in
// one write: the digit followed by eight NUL bytes.
void set_gpio_high(int gpio) {
    char path[64];
    snprintf(path, sizeof path, "/sys/class/gpio/gpio%d/value", gpio);
    File f(platform_fopen(path, "rb+"), &fclose);
    if (!f) {
        printf("Cannot open %s.\n", path);
        return;
    }
    const char value[9] = {'1', 0, 0, 0, 0, 0, 0, 0, 0};
    fwrite(value, sizeof value, 1, f.get());
}

}  // namespace

int read_adc_value(int32_t adc_channel, uint32_t* value) {
    char path[256];
    snprintf(path, sizeof path, "/sys/devices/platform/e8000000.apb/e801d000.adc/iio:device0/in_voltage%d_raw",
             static_cast<int>(adc_channel));
    File f(platform_fopen(path, "r"), &fclose);
    if (!f) {
        printf("Open %s error \n", path);
        return -1;
    }
    int raw = 0;
    if (fscanf(f.get(), "%d", &raw) != 1) return -1;
    *value = static_cast<uint32_t>(raw);
    return 0;
}

int get_temperature_index(int32_t adc_channel) {
    for (int gpio : kSensorPowerGpios) set_gpio_high(gpio);
    // Let the sensor settle after power-up before sampling.
    usleep(5);

    uint32_t v = 0;
    read_adc_value(adc_channel, &v);  // on failure the reading counts as 0

    if (v > temperature_lut[kLutSize - 1]) return kAboveTable;
    int lo = 0;
    int hi = kLutSize - 1;
    while (hi != lo + 1) {
        const int mid = (lo + hi) / 2;
        if (v >= temperature_lut[mid]) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

int update_temperature_battery(int32_t adc_channel) {
    const int fahrenheit = get_temperature_index(adc_channel) + kFahrenheitOfIndexZero;
    const int celsius = (fahrenheit - 32) * 5 / 9;  // truncates toward zero
    snprintf(readings.fahrenheit, sizeof readings.fahrenheit, "%d", fahrenheit);
    snprintf(readings.celsius, sizeof readings.celsius, "%d", celsius);

    int32_t battery = battery_index;
    if (!battery_index_read) {
        battery_index_read = true;
        if (device_tree_read_int("kx_camera_bat_index", &battery_index) == 0) {
            battery = battery_index;
        } else {
            battery = -1;
        }
    }
    readings.battery_icon = battery;
    measured = true;
    return 0;
}

const SensorReadings& take_sensor_readings(int32_t adc_channel) {
    if (!measured) update_temperature_battery(adc_channel);
    return readings;
}

void temperature_battery_reset() {
    battery_index_read = false;
    battery_index = 1;
    readings = kPlaceholders;
    measured = false;
}
