// The periodic update tick: one pass of the selected composition mode.
#pragma once

// Runs one pass for every expiry of the tick timer; does nothing once
// `running` is clear. A failed pass clears `running`.
void overlay_update_tick(int signal_number);
