// SPDX-License-Identifier: GPL-2.0
/*
 * vmtool: what the virtual board's /init needs beyond busybox.
 *
 *   vmtool clock            prints the wall clock in seconds since the epoch
 *                           with 64 bits, also past 2038 (busybox's date has a
 *                           32-bit time_t on this board)
 *   vmtool as UID PROG ...  runs PROG as user and group UID, with no
 *                           supplementary groups and no capabilities
 */
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64
#include <errno.h>
#include <grp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	if (argc == 2 && strcmp(argv[1], "clock") == 0) {
		struct timespec now;

		if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
			perror("clock_gettime");
			return 1;
		}
		printf("%lld\n", (long long)now.tv_sec);
		return 0;
	}
	if (argc >= 4 && strcmp(argv[1], "as") == 0) {
		char *end;
		long id = strtol(argv[2], &end, 10);

		if (*end || id <= 0) {
			fprintf(stderr, "vmtool: user %s is not a number above 0\n", argv[2]);
			return 2;
		}
		if (setgroups(0, NULL) || setgid((gid_t)id) || setuid((uid_t)id)) {
			perror("vmtool: switching user");
			return 2;
		}
		execvp(argv[3], argv + 3);
		fprintf(stderr, "vmtool: %s: %s\n", argv[3], strerror(errno));
		return 127;
	}
	fprintf(stderr, "usage: vmtool clock | vmtool as UID PROG [ARG...]\n");
	return 2;
}
