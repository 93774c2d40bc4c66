// A script's form POST through the real player against a local server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/http/TestHttpServer.h"

TEST(WwwPlayer, AScriptPostsAFormAndReadsTheAnswer)
{
    TestHttpServer server;
    ASSERT_TRUE(server.Start(KAVRA_HTTP_TEST_SERVER));
    const std::string work = std::string(KAVRA_WWW_PLAYER_WORK_DIR) + "/www-probe";
    const std::string log = work + ".log";
    // Real clock: the download runs in real time; the script quits when it is done.
    const std::string command = "KAVRA_WWW_PROBE_URL='" + server.URL("/echo") + "' '" KAVRA_PLAYER_PATH "' --data '" +
                                KAVRA_WWW_PLAYER_DATA + "' --app-home '" + work + "-home' --headless --frames 900 > '" +
                                log + "' 2>&1";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string output = text.str();
    EXPECT_NE(std::string::npos, output.find("WWW probe answer: POST /echo HTTP/1.1|")) << output;
    EXPECT_NE(std::string::npos, output.find("|X-Kavra-Version: 9.1.7q4|")) << output;
    EXPECT_NE(std::string::npos, output.find("|player=probe+one|")) << output;
}
