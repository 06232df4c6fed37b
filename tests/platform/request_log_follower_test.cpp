// SPDX-License-Identifier: MIT
//
// The tests' follower of a growing request log: whole lines only, each read
// once, and a log started afresh read from its start.
#include <gtest/gtest.h>

#include <fstream>

#include "support/request_log.h"
#include "support/sim_root.h"

namespace {

void append(const TempSimRoot& root, const std::string& text) {
    std::ofstream(root.host_path("var/iav/requests.log"), std::ios::app | std::ios::binary) << text;
}

std::string requests(const std::vector<LoggedRequest>& all) {
    std::string names;
    for (const LoggedRequest& q : all) names += q.request + "(" + std::to_string(q.result) + ") ";
    return names;
}

TEST(RequestLogFollower, TakesWholeLinesOnceAndStartsAgainOnAFreshLog) {
    TempSimRoot root;
    RequestLogFollower log(root.path());
    EXPECT_EQ(requests(log.read()), "");  // no log yet

    root.write_file("var/iav/requests.log", "{\"seq\":1,\"request\":\"open\",\"result\":0}\n{\"seq\":2,\"req");
    EXPECT_EQ(requests(log.read()), "open(0) ");
    append(root, "uest\":\"query_buf\",\"result\":-1}\n");
    EXPECT_EQ(requests(log.read()), "open(0) query_buf(-1) ");
    EXPECT_EQ(log.named("query_buf").size(), 1u);
    EXPECT_EQ(requests(log.read()), requests(read_request_log(root.path())));

    // A new process starts the log afresh.
    root.write_file("var/iav/requests.log", "{\"seq\":1,\"request\":\"mmap\",\"result\":0}\n");
    EXPECT_EQ(requests(log.read()), "mmap(0) ");
}

}  // namespace
