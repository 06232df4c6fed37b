// SPDX-License-Identifier: MIT

#include "control/view_memory.h"

#include <cstring>

#include "core/bounded_text.h"

namespace {

// What a stream's view was computed from, the time text aside.
struct ViewInputs {
    // False until fresh_view fills the entry; kept is static, so every entry starts false, and
    // view_memory_reset sets it false again.
    bool valid;
    Stamp stamp;
    int res_index;
    char date[sizeof ShownTime::date];
    int moon_icon;
    SensorReadings sensors;
    char camera_id[sizeof TextView::text];
    bool camera_named;
    // A null status line is stored as "", so a null line and an empty one count as the same input.
    char lines[kTextLineCount][kTextLineBytes];
};

// One entry per stream: the inputs and the view laid out from them, kept side by side so that a
// match hands back the view as it stands.
struct KeptView {
    ViewInputs inputs;
    StreamView view;
};

KeptView kept[kStreamCount];

bool same_lines(const ViewInputs& in, const ShownStatus& status) {
    for (int i = 0; i < kTextLineCount; i++) {
        // Null is read as "" here, as fresh_view stored it.
        const char* line = status.lines[i] != nullptr ? status.lines[i] : "";
        // Compared only as far as the stored copy reaches, so a line cut to fit when it was stored
        // still matches the same full line.
        if (strncmp(in.lines[i], line, sizeof in.lines[i] - 1) != 0) return false;
    }
    return true;
}

// The stamp is compared byte for byte: it is copied whole into the memory,
// so a stamp that stayed as it was compares equal, and any change, however
// made, does not.
bool same_inputs(const ViewInputs& in, const Stamp& stamp, int res_index, const ShownStatus& status) {
    return in.valid && in.res_index == res_index && in.moon_icon == status.time.moon_icon &&
           strcmp(in.date, status.time.date) == 0 && memcmp(&in.sensors, &status.sensors, sizeof in.sensors) == 0 &&
           strncmp(in.camera_id, status.camera_id, sizeof in.camera_id - 1) == 0 &&
           in.camera_named == status.camera_named && same_lines(in, status) &&
           memcmp(&in.stamp, &stamp, sizeof stamp) == 0;
}

}  // namespace

StreamView* kept_view(int stream, const Stamp& stamp, int res_index, const ShownStatus& status) {
    KeptView& k = kept[stream];
    if (!same_inputs(k.inputs, stamp, res_index, status)) return nullptr;
    // Only the time text is rewritten; every other field of the view is left as the last fresh
    // pass laid it out.
    copy_field(k.view.texts[kTextTime].text, status.time.time);
    return &k.view;
}

StreamView* fresh_view(int stream, const Stamp& stamp, int res_index, const ShownStatus& status) {
    ViewInputs& in = kept[stream].inputs;
    // Marked valid before the view is filled: the caller must lay out the view this returns, or
    // the next kept_view hands back what the slot held before.
    in.valid = true;
    memcpy(&in.stamp, &stamp, sizeof stamp);
    in.res_index = res_index;
    copy_field(in.date, status.time.date);
    in.moon_icon = status.time.moon_icon;
    memcpy(&in.sensors, &status.sensors, sizeof in.sensors);
    copy_field(in.camera_id, status.camera_id);
    in.camera_named = status.camera_named;
    for (int i = 0; i < kTextLineCount; i++) copy_field(in.lines[i], status.lines[i] != nullptr ? status.lines[i] : "");
    return &kept[stream].view;
}

void view_memory_reset() {
    for (KeptView& k : kept) k.inputs.valid = false;
}
