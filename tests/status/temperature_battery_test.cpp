// SPDX-License-Identifier: MIT

#include "status/temperature_battery.h"

#include <string>

#include "status_fixture.h"

namespace {

// Relative to the simulated root. set_adc appends in_voltage<channel>_raw, and the code under test
// opens that file with a leading slash, as its error message shows.
const std::string kAdcDir = "sys/devices/platform/e8000000.apb/e801d000.adc/iio:device0/";
// Nine bytes: a '1' and eight NULs. The (pointer, length) constructor keeps the NULs that a plain
// literal would stop at, so the GPIO tests check the exact length of the record written.
const std::string kGpioHigh("1\0\0\0\0\0\0\0\0", 9);

class TemperatureBatteryTest : public StatusTest {
protected:
    // Both GPIO values start as "0", so a test can tell that a measurement rewrote them. The
    // battery property is "2" with a terminating NUL, two bytes, the way a device-tree string is
    // stored.
    void SetUp() override {
        StatusTest::SetUp();
        root.write_file("sys/class/gpio/gpio52/value", "0");
        root.write_file("sys/class/gpio/gpio53/value", "0");
        root.write_file("proc/device-tree/kx_camera_bat_index", std::string("2\0", 2));
    }
    void set_adc(const std::string& content, int channel = 2) {
        root.write_file(kAdcDir + "in_voltage" + std::to_string(channel) + "_raw", content);
    }
};

constexpr int32_t kAdcChannel = 2;

// What the measurement made of process shows.
const SensorReadings& readings() { return take_sensor_readings(kAdcChannel); }
// Each accessor goes through readings(), so whichever is called first after a state reset is where
// the measurement happens.
std::string fahrenheit_text() { return readings().fahrenheit; }
std::string celsius_text() { return readings().celsius; }
int battery_icon() { return readings().battery_icon; }

TEST_F(TemperatureBatteryTest, MapsAdcReadingToBothTemperatureTexts) {
    struct Case { const char* adc; int index; const char* fahrenheit; const char* celsius; };
    // The texts follow F = index - 22 and C = (F - 32) * 5 / 9 truncated toward zero. Index 93
    // gives 71, and 39 * 5 / 9 = 21.67 shows as 21. Pairs of readings around each step check the
    // boundaries.
    const Case cases[] = {
        {"0\n", 0, "-22", "-30"},
        {"249\n", 0, "-22", "-30"},
        {"250\n", 1, "-21", "-29"},
        {"259\n", 1, "-21", "-29"},
        {"1399\n", 52, "30", "-1"},
        {"1400\n", 53, "31", "0"},       // -0.55 truncates to 0, no sign
        {"2400\n", 93, "71", "21"},
        {"4079\n", 162, "140", "60"},
        {"4080\n", 163, "141", "60"},
        {"4094\n", 163, "141", "60"},
        {"4095\n", 174, "152", "66"},
        {"4096\n", 176, "154", "67"},    // above the table
        {"65535", 176, "154", "67"},
        {"", 0, "-22", "-30"},           // no number: counts as 0
        {"abc\n", 0, "-22", "-30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adc);
        // Readings are kept for the whole process, so without this reset every case after the
        // first would see the first case's texts.
        reset_daemon_state();
        set_adc(c.adc);
        int index = -1;
        std::string out = captured_stdout([&] { index = get_temperature_index(kAdcChannel); });
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(out, "");
        // This is the first readings() after the reset, so it measures again and must stay as
        // quiet as get_temperature_index did.
        out = captured_stdout([] { readings(); });
        EXPECT_EQ(out, "");
        EXPECT_EQ(fahrenheit_text(), c.fahrenheit);
        EXPECT_EQ(celsius_text(), c.celsius);
    }
}

TEST_F(TemperatureBatteryTest, ReadsTheConfiguredAdcChannel) {
    // Channel 2 holds a different reading, so getting 2400 proves that the channel number picks
    // the file.
    set_adc("4095\n", 2);
    set_adc("2400\n", 5);
    uint32_t value = 0;
    EXPECT_EQ(read_adc_value(5, &value), 0);
    EXPECT_EQ(value, 2400u);
}

TEST_F(TemperatureBatteryTest, UnreadableAdcLeavesResultAndCountsAsZero) {
    uint32_t value = 1234;
    // SetUp writes no ADC file, so the open fails. The result is -1, one message with a space
    // before its newline, and the output value left as it was.
    std::string out = captured_stdout([&] { EXPECT_EQ(read_adc_value(kAdcChannel, &value), -1); });
    const std::string message =
        "Open /sys/devices/platform/e8000000.apb/e801d000.adc/iio:device0/in_voltage2_raw error \n";
    EXPECT_EQ(out, message);
    EXPECT_EQ(value, 1234u);

    // An empty file opens but holds no number, which again gives -1, this time silently.
    set_adc("");
    out = captured_stdout([&] { EXPECT_EQ(read_adc_value(kAdcChannel, &value), -1); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(value, 1234u);

    root.remove(kAdcDir + "in_voltage2_raw");
    // With the file gone, taking the readings prints the open error and gives the texts of index
    // 0.
    out = captured_stdout([] { readings(); });
    EXPECT_EQ(out, message);
    EXPECT_EQ(fahrenheit_text(), "-22");
    EXPECT_EQ(celsius_text(), "-30");
}

TEST_F(TemperatureBatteryTest, PowersBothSensorGpiosWithOneNineByteRecord) {
    set_adc("2400\n");
    const std::string out = captured_stdout([] { get_temperature_index(kAdcChannel); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(root.read_file("sys/class/gpio/gpio52/value"), kGpioHigh);
    EXPECT_EQ(root.read_file("sys/class/gpio/gpio53/value"), kGpioHigh);
}

TEST_F(TemperatureBatteryTest, MissingGpioIsReportedAndTheMeasurementGoesOn) {
    set_adc("2400\n");
    root.remove("sys/class/gpio/gpio52/value");
    int index = -1;
    // The failed GPIO costs only one message: the ADC is still read and gpio53 is still powered.
    const std::string out = captured_stdout([&] { index = get_temperature_index(kAdcChannel); });
    EXPECT_EQ(out, "Cannot open /sys/class/gpio/gpio52/value.\n");
    EXPECT_EQ(index, 93);
    EXPECT_FALSE(root.exists("sys/class/gpio/gpio52/value"));  // "rb+" never creates it
    EXPECT_EQ(root.read_file("sys/class/gpio/gpio53/value"), kGpioHigh);
}

TEST_F(TemperatureBatteryTest, BatteryIconComesFromTheDeviceTreeOnce) {
    set_adc("2400\n");
    root.write_file("proc/device-tree/kx_camera_bat_index", std::string("3\0", 2));
    // The property's "3" followed by a NUL parses as 3.
    std::string out = captured_stdout([] { update_temperature_battery(kAdcChannel); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(battery_icon(), 3);

    // A second measurement uses the stored number; the property is not read
    // again.
    root.write_file("proc/device-tree/kx_camera_bat_index", "4");
    out = captured_stdout([] { update_temperature_battery(kAdcChannel); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(battery_icon(), 3);
}

// The sensor is measured by the first stream composed, and never again: the
// readings stay what that measurement gave.
TEST_F(TemperatureBatteryTest, MeasuresOncePerProcess) {
    set_adc("2400\n");
    std::string out = captured_stdout([] { readings(); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(fahrenheit_text(), "71");
    set_adc("0\n");
    root.remove("sys/class/gpio/gpio52/value");
    // A reading of 0 would show -22, and a missing GPIO would print a message. Neither happens, so
    // no second measurement ran.
    out = captured_stdout([] { readings(); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(fahrenheit_text(), "71");
    EXPECT_EQ(celsius_text(), "21");
}

TEST_F(TemperatureBatteryTest, MissingBatteryPropertyShowsMinusOneOnceOnly) {
    set_adc("2400\n");
    root.remove("proc/device-tree/kx_camera_bat_index");
    root.remove("sys/class/gpio/gpio53/value");
    // The message order shows that the GPIOs are powered before the property is opened. The -1 is
    // what this measurement shows.
    std::string out = captured_stdout([] { update_temperature_battery(kAdcChannel); });
    EXPECT_EQ(out,
              "Cannot open /sys/class/gpio/gpio53/value.\n"
              "****Open /proc/device-tree/kx_camera_bat_index error\n");
    EXPECT_EQ(battery_icon(), -1);

    // Not retried: a later measurement takes the number kept (the boot
    // loader's placeholder 1).
    root.write_file("proc/device-tree/kx_camera_bat_index", "3");
    root.write_file("sys/class/gpio/gpio53/value", "0");
    out = captured_stdout([] { update_temperature_battery(kAdcChannel); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(battery_icon(), 1);
}

TEST_F(TemperatureBatteryTest, BatteryPropertyWithoutANumberKeepsTheRecordedIndex) {
    set_adc("2400\n");
    root.write_file("proc/device-tree/kx_camera_bat_index", "");
    const std::string out = captured_stdout([] { update_temperature_battery(kAdcChannel); });
    // The property opens but holds no number, so nothing is printed and the icon is the kept 1.
    EXPECT_EQ(out, "");
    EXPECT_EQ(battery_icon(), 1);
}

}  // namespace
