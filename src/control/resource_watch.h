// SPDX-License-Identifier: MIT
//
// Resource files change under a running daemon (an update, a repair, a full
// flash). On a pass after anything happened in their folders (an inotify
// watch, overlay/resources/folder_watch.h) each file in use is looked at; a picture,
// glyph set or font whose file changed is read again where it is next used,
// and the texts drawn from a glyph set or font that changed are drawn afresh.
#pragma once

void notice_changed_resources();
