// SPDX-License-Identifier: GPL-2.0
/*
 * iavtest: a test stand-in for the camera's video driver.
 *
 * It creates /dev/iav and answers the five requests the daemon makes, with the
 * camera driver's request codes and record layouts, and maps an overlay
 * buffer, so that the daemon's device build runs unchanged on a PC or a
 * virtual board. What the daemon did is left readable in debugfs:
 *
 *   /sys/kernel/debug/iavtest/requests.log  every call, one JSON object a
 *                                           line, with the field names of the
 *                                           host simulator's requests.log
 *   /sys/kernel/debug/iavtest/overlay.buf   the overlay buffer's bytes
 *   /sys/kernel/debug/iavtest/control       settings: reads back the current
 *                                           ones, takes lines written in the
 *                                           simulator's dev/iav syntax
 *
 * Module parameters set the start-up state, so that a daemon that is
 * already waiting for /dev/iav sees the right streams from its first call:
 *
 *   buffer_size=N                 overlay buffer length (default 2113536)
 *   buffer_offset=N               the mmap offset the buffer query reports,
 *                                 a multiple of the page size (default 1 MiB:
 *                                 a daemon that maps at 0 is refused)
 *   stream_state=S0,S1,...        state of streams 0..7 (2: encoding)
 *   stream_width=W0,W1,...        their picture sizes
 *   stream_height=H0,H1,...
 *   fail=REQUEST:N[,REQUEST:N]    make REQUEST fail with EIO once N calls of
 *                                 it have succeeded; open:N makes the first
 *                                 N opens fail with ENXIO instead
 *   busy=REQUEST:N[,REQUEST:N]    the first N calls of REQUEST fail with
 *                                 EBUSY: a driver that is not ready yet
 *   strict=0|1                    check overlay records (default 1, below)
 *   log_size=N                    room for the request log (default 4 MiB)
 *
 * Lines for the control file:
 *
 *   stream ID STATE WIDTH HEIGHT
 *   fail REQUEST [N]              N defaults to 0 (fail from the first call)
 *   busy REQUEST N                the next N calls of REQUEST fail with EBUSY
 *   strict 0|1                    overlay records checked or taken as they come
 *   buffer_size N                 accepted when N is the loaded size; the
 *                                 buffer itself is sized at load
 *   reset                         empty the log, count calls afresh and
 *                                 restart t_ms at the next open
 *   # comment, blank lines
 *
 * A write is applied whole or not at all: one bad line rejects it with
 * EINVAL and the kernel log names the line.
 *
 * Strict records. A record that shows a stream's overlay (bit 0 of enable)
 * is refused whole with EINVAL, and the kernel log says why, when the stream
 * does not exist or is not encoding, or when one of its enabled areas
 *   - is empty (width, height or pitch 0),
 *   - leaves the frame (start_x + width > frame width, start_y + height >
 *     frame height) or is wider than its pitch,
 *   - has a total size other than pitch x height,
 *   - has pixel data not aligned to 32 bytes, outside the buffer, in the
 *     colour-table region (the first 16 KiB) or across a data slot's end
 *     (eight slots of (buffer_size - 16 KiB) / 8 bytes follow that region),
 *   - has a colour table (1 KiB) that is not wholly inside the colour-table
 *     region,
 *   - overlaps another enabled area of the record in the buffer.
 * All enabled areas of a record lie in one data slot, the stream's, and no
 * other stream whose overlay is shown uses that slot. Areas that are not
 * enabled are not looked at, and a record that hides the overlay is always
 * taken: the driver then reads none of its pixels.
 *
 * The request codes carry a size field of 4 whatever the record size, so the
 * records are copied with their real sizes below, never with _IOC_SIZE.
 * Records are only ever read and written with copy_from_user and
 * copy_to_user.
 */
#include <linux/debugfs.h>
#include <linux/fs.h>
#include <linux/kernel.h>
#include <linux/ktime.h>
#include <linux/miscdevice.h>
#include <linux/mm.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/mutex.h>
#include <linux/slab.h>
#include <linux/stddef.h>
#include <linux/string.h>
#include <linux/uaccess.h>
#include <linux/vmalloc.h>

#define IAV_CHECK_DISABLE 0x400456D1u
#define IAV_QUERY_BUF 0xC0045618u
#define IAV_STREAM_STATE 0xC0045635u
#define IAV_STREAM_FORMAT 0xC0045634u
#define IAV_SET_OVERLAY_INSERT 0x40045660u

#define IAV_OVERLAY_BUFFER_ID 4
#define IAV_STREAMS 8
#define IAV_AREAS 12
#define IAV_MAX_BUFFER (64u << 20)
#define IAV_MAX_LOG (64u << 20)
#define IAV_CONTROL_MAX 4096

/* The records, byte for byte as the daemon lays them out. */
struct iav_check_setting {
	u8 bytes[40];
};

struct iav_query_buf {
	u32 buffer_id;
	u32 length;
	u32 offset;
};

struct iav_stream_state {
	u32 id;
	u32 state;
};

struct iav_stream_format {
	u32 id;
	u32 unused1[2];
	u32 width;
	u32 height;
	u32 unused2[4];
};

struct iav_overlay_area {
	u16 enable;
	u16 width;
	u16 pitch;
	u16 height;
	u32 total_size;
	u16 start_x;
	u16 start_y;
	u32 clut_offset;
	u32 data_offset;
};

struct iav_overlay_insert {
	u32 id;
	u8 enable;
	u8 reserved[3];
	struct iav_overlay_area areas[IAV_AREAS];
};

static_assert(sizeof(struct iav_check_setting) == 40);
static_assert(sizeof(struct iav_query_buf) == 12);
static_assert(sizeof(struct iav_stream_state) == 8);
static_assert(sizeof(struct iav_stream_format) == 36);
static_assert(offsetof(struct iav_stream_format, width) == 12);
static_assert(offsetof(struct iav_stream_format, height) == 16);
static_assert(sizeof(struct iav_overlay_area) == 24);
static_assert(offsetof(struct iav_overlay_area, total_size) == 8);
static_assert(offsetof(struct iav_overlay_area, start_x) == 12);
static_assert(offsetof(struct iav_overlay_area, clut_offset) == 16);
static_assert(offsetof(struct iav_overlay_area, data_offset) == 20);
static_assert(sizeof(struct iav_overlay_insert) == 296);
static_assert(offsetof(struct iav_overlay_insert, enable) == 4);
static_assert(offsetof(struct iav_overlay_insert, areas) == 8);

enum iav_request {
	REQ_OPEN,
	REQ_CHECK_DISABLE,
	REQ_QUERY_BUF,
	REQ_MMAP,
	REQ_STREAM_STATE,
	REQ_STREAM_FORMAT,
	REQ_SET_OVERLAY_INSERT,
	REQ_COUNT,
	REQ_UNKNOWN = REQ_COUNT,
};

static const char *const request_names[REQ_COUNT + 1] = {
	"open", "check_disable", "query_buf", "mmap",
	"stream_state", "stream_format", "set_overlay_insert", "unknown",
};

struct iav_stream {
	u32 state;
	u32 width;
	u32 height;
};

/* What the control file and the parameters set. */
struct iav_settings {
	struct iav_stream streams[IAV_STREAMS];
	bool fail_active[REQ_COUNT];
	u32 fail_after[REQ_COUNT]; /* for open: how many opens to refuse */
	u32 busy_left[REQ_COUNT];  /* calls still to refuse with EBUSY */
	bool strict;
};

static unsigned int buffer_size = 2113536;
module_param(buffer_size, uint, 0444);
MODULE_PARM_DESC(buffer_size, "Overlay buffer length in bytes (default 2113536)");

static unsigned int buffer_offset = 1u << 20;
module_param(buffer_offset, uint, 0444);
MODULE_PARM_DESC(buffer_offset, "mmap offset of the buffer, page aligned (default 1 MiB)");

static bool strict = true;
module_param(strict, bool, 0444);
MODULE_PARM_DESC(strict, "Refuse overlay records a careful driver would refuse (default 1)");

static char *busy[REQ_COUNT];
static int busy_count;
module_param_array(busy, charp, &busy_count, 0444);
MODULE_PARM_DESC(busy, "REQUEST:N,...: the first N calls of REQUEST fail with EBUSY");

static unsigned int log_size = 4u << 20;
module_param(log_size, uint, 0444);
MODULE_PARM_DESC(log_size, "Room for the request log in bytes (default 4 MiB)");

static unsigned int stream_state[IAV_STREAMS];
static unsigned int stream_width[IAV_STREAMS];
static unsigned int stream_height[IAV_STREAMS];
module_param_array(stream_state, uint, NULL, 0444);
module_param_array(stream_width, uint, NULL, 0444);
module_param_array(stream_height, uint, NULL, 0444);
MODULE_PARM_DESC(stream_state, "State of streams 0..7 (2: encoding)");
MODULE_PARM_DESC(stream_width, "Picture width of streams 0..7");
MODULE_PARM_DESC(stream_height, "Picture height of streams 0..7");

static char *fail[REQ_COUNT];
static int fail_count;
module_param_array(fail, charp, &fail_count, 0444);
MODULE_PARM_DESC(fail, "REQUEST:N,...: fail REQUEST once N calls succeeded (open:N refuses the first N opens)");

static DEFINE_MUTEX(iav_lock); /* everything below */
static struct iav_settings settings;
static u32 successes[REQ_COUNT];
static u32 refused_opens;
/* The data slot of each stream whose overlay is shown, or -1. */
static int shown_slot[IAV_STREAMS] = { -1, -1, -1, -1, -1, -1, -1, -1 };
static bool session_started;
static ktime_t session_start;

static char *log_buf;
static size_t log_len;
static size_t line_start;
static bool line_overflow;
static u64 log_seq;
static u32 log_dropped;

static void *overlay;
static struct dentry *debug_dir;
static struct debugfs_blob_wrapper overlay_blob;

/* ---- request log ---- */

static __printf(1, 2) void log_add(const char *fmt, ...)
{
	va_list args;
	size_t room;
	int n;

	if (line_overflow)
		return;
	room = log_size - log_len;
	va_start(args, fmt);
	n = vsnprintf(log_buf + log_len, room, fmt, args);
	va_end(args);
	if (n < 0 || (size_t)n >= room)
		line_overflow = true;
	else
		log_len += n;
}

/* Starts a line with the five fields every line has. */
static void log_begin(enum iav_request req, int err)
{
	s64 ms = session_started ? ktime_ms_delta(ktime_get(), session_start) : 0;

	line_start = log_len;
	line_overflow = false;
	log_add("{\"seq\":%llu,\"t_ms\":%lld,\"request\":\"%s\",\"result\":%d,\"errno\":%d",
		log_seq + 1, ms, request_names[req], err ? -1 : 0, -err);
}

/* A line that does not fit is dropped whole and counted. */
static void log_end(void)
{
	log_add("}\n");
	if (line_overflow) {
		log_len = line_start;
		if (log_dropped++ == 0)
			pr_warn("iavtest: request log full (%u bytes); later calls are not logged\n", log_size);
		return;
	}
	log_seq++;
}

static void log_record(enum iav_request req, const void *record)
{
	const struct iav_check_setting *check = record;
	const struct iav_query_buf *query = record;
	const struct iav_stream_state *state = record;
	const struct iav_stream_format *format = record;
	const struct iav_overlay_insert *insert = record;
	int i;

	switch (req) {
	case REQ_CHECK_DISABLE:
		log_add(",\"hex\":\"%*phN\"", (int)sizeof(check->bytes), check->bytes);
		break;
	case REQ_QUERY_BUF:
		log_add(",\"buffer_id\":%u,\"length\":%u,\"offset\":%u",
			query->buffer_id, query->length, query->offset);
		break;
	case REQ_STREAM_STATE:
		log_add(",\"id\":%u,\"state\":%u", state->id, state->state);
		break;
	case REQ_STREAM_FORMAT:
		log_add(",\"id\":%u,\"width\":%u,\"height\":%u", format->id, format->width, format->height);
		break;
	case REQ_SET_OVERLAY_INSERT:
		log_add(",\"id\":%u,\"enable\":%u,\"areas\":[", insert->id, insert->enable);
		for (i = 0; i < IAV_AREAS; i++) {
			const struct iav_overlay_area *a = &insert->areas[i];

			log_add("%s{\"enable\":%u,\"width\":%u,\"pitch\":%u,\"height\":%u,\"total_size\":%u,"
				"\"start_x\":%u,\"start_y\":%u,\"clut_offset\":%u,\"data_offset\":%u}",
				i ? "," : "", a->enable, a->width, a->pitch, a->height, a->total_size,
				a->start_x, a->start_y, a->clut_offset, a->data_offset);
		}
		log_add("]");
		break;
	default:
		break;
	}
}

/* ---- settings ---- */

static int request_by_name(const char *name)
{
	int i;

	for (i = 0; i < REQ_COUNT; i++)
		if (strcmp(name, request_names[i]) == 0)
			return i;
	return -1;
}

static int set_fail(struct iav_settings *s, const char *name, u32 after)
{
	int req = request_by_name(name);

	if (req < 0)
		return -EINVAL;
	s->fail_active[req] = true;
	s->fail_after[req] = after;
	return 0;
}

/* Applies one control line to *s; blank lines and comments do nothing. */
static int apply_line(struct iav_settings *s, char *line, bool *reset)
{
	char *words[6];
	int count = 0;
	char *word;
	u32 a, b, c, d;

	word = strchr(line, '#');
	if (word)
		*word = '\0';
	while ((word = strsep(&line, " \t\r")) != NULL) {
		if (*word == '\0')
			continue;
		if (count == ARRAY_SIZE(words))
			return -EINVAL;
		words[count++] = word;
	}
	if (count == 0)
		return 0;
	if (strcmp(words[0], "stream") == 0 && count == 5) {
		if (kstrtou32(words[1], 10, &a) || kstrtou32(words[2], 10, &b) ||
		    kstrtou32(words[3], 10, &c) || kstrtou32(words[4], 10, &d) || a >= IAV_STREAMS)
			return -EINVAL;
		s->streams[a] = (struct iav_stream){ .state = b, .width = c, .height = d };
		return 0;
	}
	if (strcmp(words[0], "fail") == 0 && (count == 2 || count == 3)) {
		a = 0;
		if (count == 3 && kstrtou32(words[2], 10, &a))
			return -EINVAL;
		return set_fail(s, words[1], a);
	}
	if (strcmp(words[0], "busy") == 0 && count == 3) {
		a = request_by_name(words[1]);
		if ((int)a < 0 || kstrtou32(words[2], 10, &b))
			return -EINVAL;
		s->busy_left[a] = b;
		return 0;
	}
	if (strcmp(words[0], "strict") == 0 && count == 2) {
		if (kstrtou32(words[1], 10, &a) || a > 1)
			return -EINVAL;
		s->strict = a;
		return 0;
	}
	if (strcmp(words[0], "buffer_size") == 0 && count == 2) {
		if (kstrtou32(words[1], 10, &a) || a != buffer_size)
			return -EINVAL;
		return 0;
	}
	if (strcmp(words[0], "reset") == 0 && count == 1) {
		*reset = true;
		return 0;
	}
	return -EINVAL;
}

static void reset_session(void)
{
	memset(successes, 0, sizeof(successes));
	refused_opens = 0;
	memset(shown_slot, 0xff, sizeof(shown_slot));
	session_started = false;
	log_len = 0;
	log_seq = 0;
	log_dropped = 0;
}

static ssize_t control_write(struct file *file, const char __user *ubuf, size_t count, loff_t *ppos)
{
	struct iav_settings staged;
	char *text, *cursor, *line;
	bool reset = false;
	int number = 0;
	int err = 0;

	if (count > IAV_CONTROL_MAX)
		return -EINVAL;
	text = memdup_user_nul(ubuf, count);
	if (IS_ERR(text))
		return PTR_ERR(text);

	mutex_lock(&iav_lock);
	staged = settings;
	cursor = text;
	while ((line = strsep(&cursor, "\n")) != NULL) {
		number++;
		err = apply_line(&staged, line, &reset);
		if (err) {
			pr_warn("iavtest: control line %d not understood; nothing applied\n", number);
			break;
		}
	}
	if (!err) {
		settings = staged;
		if (reset)
			reset_session();
	}
	mutex_unlock(&iav_lock);
	kfree(text);
	return err ? err : count;
}

static ssize_t control_read(struct file *file, char __user *ubuf, size_t count, loff_t *ppos)
{
	char *text;
	size_t len = 0;
	ssize_t ret;
	int i;

	text = kzalloc(PAGE_SIZE, GFP_KERNEL);
	if (!text)
		return -ENOMEM;
	mutex_lock(&iav_lock);
	len += scnprintf(text + len, PAGE_SIZE - len, "buffer_size %u\n# buffer_offset %u\nstrict %d\n",
			 buffer_size, buffer_offset, settings.strict);
	for (i = 0; i < IAV_STREAMS; i++) {
		const struct iav_stream *st = &settings.streams[i];

		len += scnprintf(text + len, PAGE_SIZE - len, "stream %d %u %u %u\n",
				 i, st->state, st->width, st->height);
	}
	for (i = 0; i < REQ_COUNT; i++)
		if (settings.fail_active[i])
			len += scnprintf(text + len, PAGE_SIZE - len, "fail %s %u\n",
					 request_names[i], settings.fail_after[i]);
	for (i = 0; i < REQ_COUNT; i++)
		if (settings.busy_left[i])
			len += scnprintf(text + len, PAGE_SIZE - len, "busy %s %u\n",
					 request_names[i], settings.busy_left[i]);
	len += scnprintf(text + len, PAGE_SIZE - len, "# logged %llu, dropped %u\n", log_seq, log_dropped);
	mutex_unlock(&iav_lock);
	ret = simple_read_from_buffer(ubuf, count, ppos, text, len);
	kfree(text);
	return ret;
}

static const struct file_operations control_fops = {
	.owner = THIS_MODULE,
	.read = control_read,
	.write = control_write,
	.llseek = default_llseek,
};

/*
 * The log is copied out through a bounce buffer so that no user page fault
 * happens while iav_lock is held (mmap takes iav_lock under the mm's lock).
 */
static ssize_t log_read(struct file *file, char __user *ubuf, size_t count, loff_t *ppos)
{
	size_t chunk = min_t(size_t, count, 64 * 1024);
	size_t n = 0;
	char *bounce;

	if (*ppos < 0)
		return -EINVAL;
	bounce = kvmalloc(chunk ? chunk : 1, GFP_KERNEL);
	if (!bounce)
		return -ENOMEM;
	mutex_lock(&iav_lock);
	if (*ppos < log_len) {
		n = min_t(size_t, chunk, log_len - *ppos);
		memcpy(bounce, log_buf + *ppos, n);
	}
	mutex_unlock(&iav_lock);
	if (n && copy_to_user(ubuf, bounce, n)) {
		kvfree(bounce);
		return -EFAULT;
	}
	kvfree(bounce);
	*ppos += n;
	return n;
}

static const struct file_operations log_fops = {
	.owner = THIS_MODULE,
	.read = log_read,
	.llseek = default_llseek,
};

/* ---- the device ---- */

static void start_session(void)
{
	if (!session_started) {
		session_started = true;
		session_start = ktime_get();
	}
}

/* The fail rule for REQUEST says this call fails. */
static bool fail_due(enum iav_request req)
{
	return settings.fail_active[req] && successes[req] >= settings.fail_after[req];
}

/* EBUSY while REQUEST is still busy (counting this call), else EIO when it is to fail, else 0. */
static int refusal(enum iav_request req)
{
	if (settings.busy_left[req]) {
		settings.busy_left[req]--;
		return -EBUSY;
	}
	return fail_due(req) ? -EIO : 0;
}

static int iav_open(struct inode *inode, struct file *file)
{
	char path_buf[64];
	const char *path;
	int err = 0;

	/* The node's path, unless it would need escaping in the JSON line. */
	path = d_path(&file->f_path, path_buf, sizeof(path_buf));
	if (IS_ERR(path) || strpbrk(path, "\"\\\n\t"))
		path = "?";

	mutex_lock(&iav_lock);
	start_session();
	if (settings.fail_active[REQ_OPEN] && refused_opens < settings.fail_after[REQ_OPEN]) {
		refused_opens++;
		err = -ENXIO;
	} else if (settings.busy_left[REQ_OPEN]) {
		settings.busy_left[REQ_OPEN]--;
		err = -EBUSY;
	}
	if (!err)
		successes[REQ_OPEN]++;
	/* The descriptor's number is not known to a driver: no "fd" field. */
	log_begin(REQ_OPEN, err);
	log_add(",\"path\":\"%s\",\"flags\":%u", path, file->f_flags & ~O_LARGEFILE);
	log_end();
	mutex_unlock(&iav_lock);
	if (err)
		return err;
	return nonseekable_open(inode, file);
}

/* How many bytes of REQUEST's record the daemon hands in and gets back. */
static enum iav_request request_of(unsigned int cmd, size_t *in, size_t *out)
{
	switch (cmd) {
	case IAV_CHECK_DISABLE:
		*in = sizeof(struct iav_check_setting);
		*out = 0;
		return REQ_CHECK_DISABLE;
	case IAV_QUERY_BUF:
		*in = *out = sizeof(struct iav_query_buf);
		return REQ_QUERY_BUF;
	case IAV_STREAM_STATE:
		*in = *out = sizeof(struct iav_stream_state);
		return REQ_STREAM_STATE;
	case IAV_STREAM_FORMAT:
		*in = *out = sizeof(struct iav_stream_format);
		return REQ_STREAM_FORMAT;
	case IAV_SET_OVERLAY_INSERT:
		*in = sizeof(struct iav_overlay_insert);
		*out = 0;
		return REQ_SET_OVERLAY_INSERT;
	default:
		*in = *out = 0;
		return REQ_UNKNOWN;
	}
}

/* ---- strict overlay records ---- */

#define IAV_CLUT_REGION 16384u
#define IAV_CLUT_SIZE 1024u
#define IAV_DATA_ALIGN 32u

/*
 * The data slot of area a, or -1 with the reason in why: the rules that
 * concern the area alone (see the top of the file).
 */
static int area_fault(const struct iav_overlay_area *a, const struct iav_stream *st, char *why, size_t size)
{
	u32 start = a->data_offset;
	u64 end = (u64)start + a->total_size;
	u32 slot_size = buffer_size > IAV_CLUT_REGION ? (buffer_size - IAV_CLUT_REGION) / IAV_STREAMS : 0;
	u32 slot;

	if (!a->width || !a->height || !a->pitch)
		snprintf(why, size, "empty (width %u, height %u, pitch %u)", a->width, a->height, a->pitch);
	else if ((u32)a->start_x + a->width > st->width)
		snprintf(why, size, "x %u + width %u = %u is past the frame's width %u", a->start_x, a->width,
			 a->start_x + a->width, st->width);
	else if ((u32)a->start_y + a->height > st->height)
		snprintf(why, size, "y %u + height %u = %u is past the frame's height %u", a->start_y,
			 a->height, a->start_y + a->height, st->height);
	else if (a->width > a->pitch)
		snprintf(why, size, "width %u is larger than the pitch %u", a->width, a->pitch);
	else if (a->total_size != (u32)a->pitch * a->height)
		snprintf(why, size, "total size %u is not pitch %u x height %u", a->total_size, a->pitch,
			 a->height);
	else if (start % IAV_DATA_ALIGN)
		snprintf(why, size, "data offset %u is not a multiple of %u", start, IAV_DATA_ALIGN);
	else if (end > buffer_size)
		snprintf(why, size, "data %u..%llu runs past the buffer's %u bytes", start, end, buffer_size);
	else if (start < IAV_CLUT_REGION)
		snprintf(why, size, "data offset %u is in the colour-table region", start);
	else if (!slot_size || (slot = (start - IAV_CLUT_REGION) / slot_size) >= IAV_STREAMS ||
		 end > IAV_CLUT_REGION + (u64)(slot + 1) * slot_size)
		snprintf(why, size, "data %u..%llu is not inside one data slot of %u bytes", start, end,
			 slot_size);
	else if ((u64)a->clut_offset + IAV_CLUT_SIZE > IAV_CLUT_REGION)
		snprintf(why, size, "colour table at %u runs past the colour-table region", a->clut_offset);
	else
		return (int)slot;
	return -1;
}

/* Whether record r may be shown; else the reason in why. */
static bool record_fits(const struct iav_overlay_insert *r, int *record_slot, char *why, size_t size)
{
	const struct iav_stream *st;
	int i, j, slot;

	*record_slot = -1;
	if (r->id >= IAV_STREAMS) {
		snprintf(why, size, "there is no stream %u", r->id);
		return false;
	}
	st = &settings.streams[r->id];
	if (st->state != 2) {
		snprintf(why, size, "the stream is in state %u, not encoding (2)", st->state);
		return false;
	}
	for (i = 0; i < IAV_AREAS; i++) {
		const struct iav_overlay_area *a = &r->areas[i];
		char rule[128];
		int used = -1;

		if (!a->enable)
			continue;
		slot = area_fault(a, st, rule, sizeof(rule));
		if (slot < 0) {
			snprintf(why, size, "area %d: %s", i, rule);
			return false;
		}
		if (*record_slot < 0) {
			*record_slot = slot;
			for (j = 0; j < IAV_STREAMS; j++)
				if (j != r->id && shown_slot[j] == slot)
					used = j;
			if (used >= 0) {
				snprintf(why, size, "area %d: data slot %d is stream %d's", i, slot, used);
				return false;
			}
		} else if (slot != *record_slot) {
			snprintf(why, size, "area %d: data slot %d, the record's other areas slot %d", i, slot,
				 *record_slot);
			return false;
		}
		for (j = 0; j < i; j++) {
			const struct iav_overlay_area *b = &r->areas[j];

			if (b->enable && (u64)a->data_offset < (u64)b->data_offset + b->total_size &&
			    (u64)b->data_offset < (u64)a->data_offset + a->total_size) {
				snprintf(why, size, "area %d: data %u..%llu overlaps area %d's %u..%llu", i,
					 a->data_offset, (u64)a->data_offset + a->total_size, j, b->data_offset,
					 (u64)b->data_offset + b->total_size);
				return false;
			}
		}
	}
	return true;
}

/* Takes an overlay record, or refuses it whole with EINVAL and a line in the kernel log. */
static int take_overlay_insert(const struct iav_overlay_insert *r)
{
	char why[200];
	int slot;

	if (!(r->enable & 1)) {
		if (r->id < IAV_STREAMS)
			shown_slot[r->id] = -1;
		return 0;
	}
	if (!settings.strict)
		return 0;
	if (!record_fits(r, &slot, why, sizeof(why))) {
		pr_warn("iavtest: stream %u overlay record refused: %s\n", r->id, why);
		return -EINVAL;
	}
	shown_slot[r->id] = slot;
	return 0;
}

/* Fills in the answer; the caller holds iav_lock. */
static int answer(enum iav_request req, void *record)
{
	struct iav_query_buf *query = record;
	struct iav_stream_state *state = record;
	struct iav_stream_format *format = record;
	const struct iav_stream *st;

	switch (req) {
	case REQ_QUERY_BUF:
		if (query->buffer_id != IAV_OVERLAY_BUFFER_ID)
			return -EINVAL;
		query->length = buffer_size;
		query->offset = buffer_offset;
		return 0;
	case REQ_STREAM_STATE:
		state->state = state->id < IAV_STREAMS ? settings.streams[state->id].state : 0;
		return 0;
	case REQ_STREAM_FORMAT:
		st = format->id < IAV_STREAMS ? &settings.streams[format->id] : NULL;
		memset((u8 *)format + sizeof(format->id), 0, sizeof(*format) - sizeof(format->id));
		format->width = st ? st->width : 0;
		format->height = st ? st->height : 0;
		return 0;
	case REQ_SET_OVERLAY_INSERT:
		return take_overlay_insert(record);
	default:
		return 0; /* check_disable is taken as it comes */
	}
}

static long iav_ioctl(struct file *file, unsigned int cmd, unsigned long arg)
{
	void __user *uptr = (void __user *)arg;
	union {
		struct iav_check_setting check;
		struct iav_query_buf query;
		struct iav_stream_state state;
		struct iav_stream_format format;
		struct iav_overlay_insert insert;
	} record;
	enum iav_request req;
	size_t in, out;
	bool have_record = false;
	int err = 0;

	memset(&record, 0, sizeof(record));
	req = request_of(cmd, &in, &out);
	if (req == REQ_UNKNOWN) {
		mutex_lock(&iav_lock);
		log_begin(REQ_UNKNOWN, -ENOTTY);
		log_add(",\"code\":\"0x%08X\"", cmd);
		log_end();
		mutex_unlock(&iav_lock);
		return -ENOTTY;
	}

	if (copy_from_user(&record, uptr, in)) {
		err = -EFAULT;
	} else {
		have_record = true;
		mutex_lock(&iav_lock);
		err = refusal(req);
		if (!err)
			err = answer(req, &record);
		mutex_unlock(&iav_lock);
		/* Not under iav_lock: a fault here may take the mm's lock. */
		if (!err && out && copy_to_user(uptr, &record, out))
			err = -EFAULT;
	}

	mutex_lock(&iav_lock);
	if (!err)
		successes[req]++;
	log_begin(req, err);
	if (have_record)
		log_record(req, &record);
	log_end();
	mutex_unlock(&iav_lock);
	return err;
}

static int iav_mmap(struct file *file, struct vm_area_struct *vma)
{
	unsigned long length = vma->vm_end - vma->vm_start;
	int err = 0;

	mutex_lock(&iav_lock);
	err = refusal(REQ_MMAP);
	/*
	 * The whole buffer from the offset the query reports, shared: nothing
	 * shorter, longer or elsewhere.
	 */
	if (!err && (!overlay || vma->vm_pgoff != buffer_offset >> PAGE_SHIFT ||
		     length != PAGE_ALIGN(buffer_size) || !(vma->vm_flags & VM_SHARED)))
		err = -EINVAL;
	mutex_unlock(&iav_lock);

	if (!err)
		err = remap_vmalloc_range(vma, overlay, 0);

	mutex_lock(&iav_lock);
	if (!err)
		successes[REQ_MMAP]++;
	/*
	 * The length is the mapping's, rounded up to pages by the kernel; prot
	 * and flags are rebuilt from the mapping (PROT_READ 1, PROT_WRITE 2,
	 * PROT_EXEC 4; MAP_SHARED 1, MAP_PRIVATE 2).
	 */
	log_begin(REQ_MMAP, err);
	log_add(",\"length\":%lu,\"offset\":%llu,\"prot\":%u,\"flags\":%u", length,
		(unsigned long long)vma->vm_pgoff << PAGE_SHIFT,
		(vma->vm_flags & VM_READ ? 1u : 0u) | (vma->vm_flags & VM_WRITE ? 2u : 0u) |
			(vma->vm_flags & VM_EXEC ? 4u : 0u),
		vma->vm_flags & VM_SHARED ? 1u : 2u);
	log_end();
	mutex_unlock(&iav_lock);
	return err;
}

static const struct file_operations iav_fops = {
	.owner = THIS_MODULE,
	.open = iav_open,
	.unlocked_ioctl = iav_ioctl,
	.compat_ioctl = compat_ptr_ioctl,
	.mmap = iav_mmap,
	.llseek = no_llseek,
};

static struct miscdevice iav_device = {
	.minor = MISC_DYNAMIC_MINOR,
	.name = "iav",
	.fops = &iav_fops,
	.mode = 0666,
};

/* ---- load and unload ---- */

static int settings_from_params(void)
{
	int i;

	for (i = 0; i < IAV_STREAMS; i++)
		settings.streams[i] = (struct iav_stream){
			.state = stream_state[i], .width = stream_width[i], .height = stream_height[i]
		};
	for (i = 0; i < fail_count; i++) {
		const char *colon = strchr(fail[i], ':');
		size_t len = colon ? (size_t)(colon - fail[i]) : strlen(fail[i]);
		char name[24];
		u32 after = 0;

		if (len >= sizeof(name) || (colon && kstrtou32(colon + 1, 10, &after)))
			goto bad;
		memcpy(name, fail[i], len);
		name[len] = '\0';
		if (set_fail(&settings, name, after))
			goto bad;
		continue;
bad:
		pr_err("iavtest: fail=%s: expected REQUEST or REQUEST:N with a known request\n", fail[i]);
		return -EINVAL;
	}
	for (i = 0; i < busy_count; i++) {
		char *colon = strchr(busy[i], ':');
		char name[24];
		int req;
		u32 n;

		if (!colon || colon - busy[i] >= (int)sizeof(name) || kstrtou32(colon + 1, 10, &n))
			goto bad_busy;
		memcpy(name, busy[i], colon - busy[i]);
		name[colon - busy[i]] = '\0';
		req = request_by_name(name);
		if (req < 0)
			goto bad_busy;
		settings.busy_left[req] = n;
		continue;
bad_busy:
		pr_err("iavtest: busy=%s: expected REQUEST:N with a known request\n", busy[i]);
		return -EINVAL;
	}
	settings.strict = strict;
	return 0;
}

static int __init iav_init(void)
{
	int err;

	if (buffer_size > IAV_MAX_BUFFER || log_size == 0 || log_size > IAV_MAX_LOG ||
	    buffer_offset % PAGE_SIZE || buffer_offset > IAV_MAX_BUFFER) {
		pr_err("iavtest: buffer_size at most %u, log_size 1 to %u, buffer_offset page aligned up to %u\n",
		       IAV_MAX_BUFFER, IAV_MAX_LOG, IAV_MAX_BUFFER);
		return -EINVAL;
	}
	err = settings_from_params();
	if (err)
		return err;
	log_buf = vmalloc(log_size);
	if (!log_buf)
		return -ENOMEM;
	if (buffer_size) {
		/* Zeroed, and fit for remap_vmalloc_range. */
		overlay = vmalloc_user(PAGE_ALIGN(buffer_size));
		if (!overlay) {
			vfree(log_buf);
			return -ENOMEM;
		}
	}
	debug_dir = debugfs_create_dir("iavtest", NULL);
	debugfs_create_file("requests.log", 0444, debug_dir, NULL, &log_fops);
	debugfs_create_file("control", 0644, debug_dir, NULL, &control_fops);
	overlay_blob.data = overlay;
	overlay_blob.size = overlay ? buffer_size : 0;
	debugfs_create_blob("overlay.buf", 0444, debug_dir, &overlay_blob);

	err = misc_register(&iav_device);
	if (err) {
		debugfs_remove_recursive(debug_dir);
		vfree(overlay);
		vfree(log_buf);
		return err;
	}
	return 0;
}

static void __exit iav_exit(void)
{
	misc_deregister(&iav_device);
	debugfs_remove_recursive(debug_dir);
	vfree(overlay);
	vfree(log_buf);
}

module_init(iav_init);
module_exit(iav_exit);

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Test stand-in for the camera video driver's overlay requests");
